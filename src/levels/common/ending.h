#pragma once

#include <array>

#include "engine/menu.h"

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

  engine::ImageMenuItem* complete_black_layer_item = nullptr;
  engine::Menu* complete_black_layer_menu = nullptr;
  engine::ImageMenuItem* complete_pause_back_item = nullptr;
  engine::Menu* complete_pause_back_menu = nullptr;
  engine::ImageMenuItem* complete_next_item = nullptr;
  engine::Menu* complete_next_menu = nullptr;
  engine::ImageMenuItem* complete_home_item = nullptr;
  engine::Menu* complete_home_menu = nullptr;
  engine::ImageMenuItem* complete_refresh_item = nullptr;
  engine::Menu* complete_refresh_menu = nullptr;
  engine::Sprite* complete_title = nullptr;
  std::array<engine::Sprite*, 3> star_slots{};
  std::array<engine::Sprite*, 3> stars{};

  engine::ImageMenuItem* game_over_black_layer_item = nullptr;
  engine::Menu* game_over_black_layer_menu = nullptr;
  engine::ImageMenuItem* game_over_pause_back_item = nullptr;
  engine::Menu* game_over_pause_back_menu = nullptr;
  engine::ImageMenuItem* game_over_home_item = nullptr;
  engine::Menu* game_over_home_menu = nullptr;
  engine::ImageMenuItem* game_over_refresh_item = nullptr;
  engine::Menu* game_over_refresh_menu = nullptr;
  engine::Sprite* game_over_title = nullptr;
};

}  // namespace keysneak
