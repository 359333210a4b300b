#pragma once

#include "engine/menu.h"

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

  // Of the latest pause; each one builds its own.
  engine::ImageMenuItem* pause_black_layer_item = nullptr;
  engine::Menu* pause_black_layer_menu = nullptr;
  engine::ImageMenuItem* pause_pause_back_item = nullptr;
  engine::Menu* pause_pause_back_menu = nullptr;
  engine::ImageMenuItem* pause_resume_item = nullptr;
  engine::Menu* pause_resume_menu = nullptr;
  engine::ImageMenuItem* pause_home_item = nullptr;
  engine::Menu* pause_home_menu = nullptr;
  engine::ImageMenuItem* pause_refresh_item = nullptr;
  engine::Menu* pause_refresh_menu = nullptr;
  engine::ImageMenuItem* pause_sound_item = nullptr;
  engine::Menu* pause_sound_menu = nullptr;
  engine::Sprite* pause_title = nullptr;
};

}  // namespace keysneak
