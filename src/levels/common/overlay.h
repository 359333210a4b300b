#pragma once

#include "engine/menu.h"

// What the pause, complete and game-over overlays are built from. Each node is added over all that
// the level has.
namespace keysneak {

class LevelScene;

// An image that takes taps, in a menu of its own.
struct Button {
  engine::ImageMenuItem* item = nullptr;
  engine::Menu* menu = nullptr;
};

inline constexpr engine::Vec2 overlay_title_point{529, 546};

Button add_button(LevelScene& level, const char* image, engine::Vec2 design_point,
                  std::function<void()> on_press);

// The nodes that every overlay has, of its latest showing: each showing builds its own.
struct Overlay {
  // A black layer and a panel, which take every touch that no button over them takes, and the
  // title.
  void add_backdrop(LevelScene& level, const char* title_image);
  void add_refresh_and_home(LevelScene& level, engine::Vec2 refresh_point, engine::Vec2 home_point);

  engine::Menu* black_layer_menu = nullptr;
  engine::Menu* pause_back_menu = nullptr;
  engine::Sprite* title = nullptr;
  engine::Menu* home_menu = nullptr;
  engine::Menu* refresh_menu = nullptr;
};

}  // namespace keysneak
