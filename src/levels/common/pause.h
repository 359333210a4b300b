#pragma once

#include "levels/common/overlay.h"

namespace keysneak {

class LevelScene;

// The pause and its overlay. It holds only the officers, the countdown and the warnings: a walk, a
// filling bar or a sweep that has been announced goes on beneath it.
class Pause {
 public:
  explicit Pause(LevelScene& level) : level(level) {}

  void level_Pause_action();

 private:
  void level_Resume_Method();
  void Level_Sound_Method();
  void open_overlay();
  void close_overlay();

  LevelScene& level;

  struct PauseOverlay : Overlay {
    engine::Menu* resume_menu = nullptr;
    Button sound;
  } pause;
};

}  // namespace keysneak
