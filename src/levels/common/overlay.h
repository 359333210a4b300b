#pragma once

#include <utility>

#include "engine/menu.h"

// What the pause, complete and game-over overlays are built from. Each function adds its node over
// all that the level has.
namespace keysneak {

class LevelScene;

using Button = std::pair<engine::ImageMenuItem*, engine::Menu*>;

inline constexpr engine::Vec2 overlay_title_point{529, 546};

Button add_button(LevelScene& level, const char* image, engine::Vec2 design_point,
                  std::function<void()> on_press);
// Fills the screen and takes every touch that no button over it takes.
Button add_blocker(LevelScene& level, const char* image);

Button add_refresh_button(LevelScene& level, engine::Vec2 design_point);
Button add_home_button(LevelScene& level, engine::Vec2 design_point);

}  // namespace keysneak
