#include "levels/common/overlay.h"

#include "levels/common/late_images.h"
#include "levels/common/level_scene.h"

namespace keysneak {

Button add_button(LevelScene& level, const char* image, Vec2 design_point,
                  std::function<void()> on_press) {
  auto* item = engine::make_node<engine::ImageMenuItem>(image, image, std::move(on_press));
  item->scale = level.full_scale();
  auto* menu = level.add_child(engine::make_node<engine::Menu>(item));
  menu->position = level.to_pixels(design_point);
  return {item, menu};
}

Button add_blocker(LevelScene& level, const char* image) {
  return add_button(level, image, screen_centre, nullptr);
}

Button add_refresh_button(LevelScene& level, Vec2 design_point) {
  return add_button(level, late_images::refresh, design_point,
                    [&level] { level.level_Refresh_Method(); });
}

Button add_home_button(LevelScene& level, Vec2 design_point) {
  return add_button(level, late_images::home, design_point,
                    [&level] { level.level_Home_Method(); });
}

}  // namespace keysneak
