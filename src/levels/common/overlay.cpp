/*
 * Builds the parts that the overlays share: single buttons, the backdrop with its title, and the
 * refresh and home buttons. Later nodes lie over earlier ones, so add_backdrop has to come before
 * any button that should take taps.
 */
#include "levels/common/overlay.h"

#include "levels/common/late_images.h"
#include "levels/common/level_scene.h"

namespace keysneak {

Button add_button(LevelScene& level, const char* image, Vec2 design_point,
                  std::function<void()> on_press) {
  // The same image serves both states of the item. Only the menu is positioned, so moving the menu
  // later moves the whole button.
  auto* item = engine::make_node<engine::ImageMenuItem>(image, image, std::move(on_press));
  item->scale = level.full_scale();
  auto* menu = level.add_child(engine::make_node<engine::Menu>(item));
  menu->position = level.to_pixels(design_point);
  return {item, menu};
}

void Overlay::add_backdrop(LevelScene& level, const char* title_image) {
  // With no action to run, the layer and the panel just take the taps.
  black_layer_menu = add_button(level, late_images::black_layer, screen_centre, nullptr).menu;
  pause_back_menu = add_button(level, late_images::panel, screen_centre, nullptr).menu;
  title = level.add_sprite(title_image, overlay_title_point);
}

void Overlay::add_refresh_and_home(LevelScene& level, Vec2 refresh_point, Vec2 home_point) {
  const auto refresh = [&level] { level.level_Refresh_Method(); };
  const auto home = [&level] { level.level_Home_Method(); };
  refresh_menu = add_button(level, late_images::refresh, refresh_point, refresh).menu;
  home_menu = add_button(level, late_images::home, home_point, home).menu;
}

}  // namespace keysneak
