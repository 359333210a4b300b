/*
 * Gives scenes their common ground: scaling from design units to the view, sprites placed by that
 * scale, and hit tests against the last touch. measure_view() has to run before sprites are added,
 * since the scale factors start at 0 and add_sprite() bakes them into position and scale. Touch
 * handlers store touch_location, which is_touched() then reads.
 */
#include "scenes/game_layer.h"

#include "engine/actions.h"
#include "engine/engine.h"

namespace keysneak {

using namespace engine::actions;

void GameLayer::touch_moved(const Touch& touch) {
  touch_location = touch.location;
  engine::log("X==>%f,Y==%f", touch_location.x, touch_location.y);
}

void GameLayer::touch_ended(const Touch& touch) {
  touch_location = touch.location;
}

Vec2 GameLayer::to_pixels(Vec2 design_point) const {
  return {scaleFactorx * design_point.x, scaleFactory * design_point.y};
}

Sprite* GameLayer::add_sprite(const std::string& file, Vec2 design_point) {
  Sprite* sprite = add_child(engine::make_node<Sprite>(file));
  sprite->position = to_pixels(design_point);
  sprite->scale = full_scale();
  return sprite;
}

void GameLayer::measure_view() {
  win_size = engine::scenes().view_size();
  // Each axis has its own factor, so a view of another shape stretches the picture: 2048 by 768
  // gives 2 and 1.
  scaleFactorx = win_size.width / design_size.width;
  scaleFactory = win_size.height / design_size.height;
}

void GameLayer::log_view_size() const {
  engine::log("Width=%f", win_size.width);
  engine::log("Height=%f", win_size.height);
}

void GameLayer::log_scale_factors() const {
  engine::log("scaleFactorx==%f", scaleFactorx);
  engine::log("scaleFactory==%f", scaleFactory);
}

void GameLayer::set_up_menu() {
  measure_view();
  log_view_size();
  log_scale_factors();
  touches = Touches::shared;
}

bool GameLayer::is_touched(const engine::Node* node) const {
  return node->bounding_box().contains(touch_location);
}

Sprite* GameLayer::add_more_games_button(Vec2 design_point) {
  Sprite* button = add_sprite("moregames.png", design_point);
  // One round lasts 2.4 s: a rest of 2 s, then two pulses of 0.2 s each.
  button->actions.run(repeat_forever(sequence(delay(2), more_games_pulse(), more_games_pulse())));
  return button;
}

void GameLayer::serve_more_games_button(Sprite* button) {
  if (!is_touched(button)) return;
  // This pulse runs beside the endless one, which is not stopped.
  button->actions.run(more_games_pulse());
  engine::services().ads.show_chartboost_fullscreen();
}

engine::ActionPtr GameLayer::more_games_pulse() const {
  // The x factor on both axes: at its largest the button has its true shape on any screen.
  const auto swollen = static_cast<float>(1.1 * scaleFactorx);
  // Ends at full scale, so repeated pulses do not make the button grow.
  return sequence(scale_to(0.1f, {swollen, swollen}), scale_to(0.1f, full_scale()));
}

}  // namespace keysneak
