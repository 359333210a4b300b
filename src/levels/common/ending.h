#pragma once

#include "levels/common/overlay.h"

namespace keysneak {

class LevelScene;

// The two ends of a level, with their overlays. Each shuts out the other, and neither comes twice.
class Ending {
 public:
  explicit Ending(LevelScene& level) : level(level) {}

  // The key meter is full: saves the progress and walks the prisoner out.
  void level_Completed();
  // The time is up, or the prisoner was caught half a second ago.
  void level_Game_Over_action(float);

 private:
  void level_Completed_action(float);
  void stop_play();
  void add_stars();

  LevelScene& level;

  Overlay complete;
  Overlay game_over;
};

}  // namespace keysneak
