/*
 * Moves the prisoner with actions on his sprite, where the way and the leg frames run side by
 * side. The frames repeat without end, so something must stop them: freeze does, and sneaking or
 * running home begins with it. Arrival callbacks come last in their sequence and are lost if it is
 * stopped.
 */
#include "levels/common/walks.h"

#include <utility>

#include "levels/common/late_images.h"
#include "levels/common/level_scene.h"

namespace keysneak {

using namespace engine::actions;

namespace {

constexpr float run_home_seconds = 0.5f;
constexpr float stride_seconds = 0.1f;
constexpr Vec2 exit_point{332, 129};

}  // namespace

void Walks::sneak_to(Vec2 stand_point, std::function<void()> on_arrival) {
  freeze();
  // stand_point is already in view pixels, unlike the points converted below. The endless
  // animation is started by a call, because inside the sequence it would keep on_arrival from ever
  // running.
  sneak = prisoner_actions().run(sequence(spawn(move_to(sneak_seconds, stand_point, Ease::sine_in),
                                                call([this] { charcter_walking_animation(); })),
                                          call(std::move(on_arrival))));
}

void Walks::run_home() {
  freeze();
  prisoner_actions().run(
      sequence(spawn(move_to(run_home_seconds, level.to_pixels(home_spot), Ease::sine_out),
                     call([this] { charcter_Back_walking_animation(); })),
               call([this] { stop_charcter_action(); })));
}

void Walks::escape(std::function<void()> on_arrival) {
  // With a second finger the last key can come on the way to another officer, and arriving there
  // would set the won level going again.
  prisoner_actions().stop(sneak);
  prisoner_actions().run(
      sequence(move_to(escape_seconds, level.to_pixels(exit_point)), call(std::move(on_arrival))));
}

void Walks::freeze() {
  prisoner_actions().stop_all();
}

void Walks::charcter_walking_animation() {
  prisoner_actions().run(
      repeat_forever(animate({late_images::sneaking_1, late_images::sneaking_2}, stride_seconds)));
}

void Walks::charcter_Back_walking_animation() {
  prisoner_actions().run(repeat_forever(
      animate({late_images::running_home_1, late_images::running_home_2}, stride_seconds)));
}

void Walks::stop_charcter_action() {
  // Ends the frames first, or the next one would replace the standing image.
  freeze();
  level.yard.prisoner->set_image(standing_prisoner_image);
}

engine::ActionList& Walks::prisoner_actions() {
  return level.yard.prisoner->actions;
}

}  // namespace keysneak
