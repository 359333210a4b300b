/*
 * Repeats the warning, and with each one schedules the end of its blinking after one second and a
 * sweep after two. The sweep places the detection line at the lamp, then picks one of three ways
 * by current_police and home_line. Each way compares bounding boxes at once, and a hit marks the
 * prisoner as caught and schedules the game over. The line keeps its angle and length from one
 * sweep to the next, and sweep_as_before depends on that.
 */
#include "levels/common/lighthouse.h"

#include "app/sounds.h"
#include "engine/actions.h"
#include "engine/engine.h"
#include "levels/common/level_scene.h"

namespace keysneak {

using namespace engine::actions;
using engine::Method;

// rules refers into the level's definition, so LevelScene has to declare definition before its
// lighthouse.
Lighthouse::Lighthouse(LevelScene& level) : level(level), rules(level.definition.lighthouse) {}

void Lighthouse::warn_every(float seconds) {
  light_interval = seconds;
  level.timers.schedule(Method{this, &Lighthouse::jailier_light_action}, light_interval);
}

void Lighthouse::stop_warnings() {
  level.timers.unschedule(Method{this, &Lighthouse::jailier_light_action});
}

// Unlike stop_warnings, this also cancels a sweep that has been announced. The end of a blinking
// stays scheduled, so that the mark still goes dark.
void Lighthouse::shut_down() {
  stop_warnings();
  level.timers.unschedule(Method{this, &Lighthouse::light_action});
}

void Lighthouse::jailier_light_action(float) {
  // The last blinking's end goes first if it falls due in this frame: this one gets its own end.
  const Method end_of_blinking{this, &Lighthouse::jailier_light_action1};
  // With a period of 1, the warning at second 2 meets the end set at second 1. Run after the
  // warning, that end would darken the mark just lit.
  if (level.timers.falls_due_now(end_of_blinking)) {
    level.timers.unschedule(end_of_blinking);
    jailier_light_action1(0);
  }
  level.yard.warning_mark->opacity = 255;
  level.yard.warning_mark->actions.run(repeat_forever(blink(0.2f, 2)));
  level.timers.schedule_once(end_of_blinking, 1);
  level.timers.schedule_once(Method{this, &Lighthouse::light_action}, 2);
}

void Lighthouse::jailier_light_action1(float) {
  level.yard.warning_mark->actions.stop_all();
  level.yard.warning_mark->opacity = 0;
}

// The catch is decided here and now; the beam that follows is only for show.
void Lighthouse::light_action(float) {
  if (rules.sweep_stops_effects) {
    sounds::play_alone(sounds::sweep);
  } else {
    sounds::play(sounds::sweep);
  }

  level.yard.detection_line->position = level.to_pixels(lighthouse_lamp);
  // The number is set as the prisoner sets out and cleared as he turns back: a sweep during the
  // walk out is aimed at the officer, one during the walk home at home.
  if (level.current_police != 0) {
    sweep_at_officer(*level.police.at(level.current_police).definition);
  } else if (rules.home_line) {
    sweep_at_home(*rules.home_line);
  } else {
    sweep_as_before();
  }
}

void Lighthouse::sweep_at_officer(const OfficerDefinition& officer) {
  Yard& yard = level.yard;
  const Vec2 full = level.full_scale();
  // Without a length of his own, the officer gets the line as long as the last sweep left it.
  if (officer.line_length) yard.detection_line->scale.y = *officer.line_length * full.y;
  yard.detection_line->rotation = officer.line;
  yard.lighthouse_beam->rotation = officer.beam;
  // The beam grows for 1.5 seconds and shrinks for 0.9, while the line already has its final angle
  // and length for the test below.
  yard.lighthouse_beam->actions.run(sequence(
      scale_to(0.1f, full * 0.2f), scale_to(0.2f, full * 0.3f), scale_to(0.3f, full * 0.5f),
      scale_to(0.4f, full * 0.7f), scale_to(0.5f, full), scale_to(0.9f, {0, 0})));

  if (!line_meets(yard.prisoner) || level.power->shields_prisoner()) return;
  level.walks.freeze();
  level.thefts.break_off(level.definition.thefts.catch_stops, green_only);
  catch_prisoner();
}

// Not even the ghost helps here.
void Lighthouse::sweep_at_home(float line_angle) {
  level.yard.detection_line->rotation = line_angle;
  level.yard.lighthouse_beam->rotation = 0;
  level.yard.lighthouse_beam->scale = level.full_scale();
  shine_homeward();

  if (!line_meets(level.yard.prisoner)) return;
  engine::log("+++++++++++++++++++++");
  catch_prisoner();
}

void Lighthouse::sweep_as_before() {
  shine_homeward();

  // Tests the box at home and not the prisoner, so how far he has come on his way back makes no
  // difference.
  if (!line_meets(level.yard.home_hit_box) || level.power->shields_prisoner()) return;
  engine::log("+++++++++GAME OVER++++++++");
  catch_prisoner();
}

// After sweep_at_home the beam is at full size already, so the first second only holds it there;
// after sweep_as_before it grows from the size it was left at.
void Lighthouse::shine_homeward() {
  level.yard.lighthouse_beam->actions.run(
      sequence(scale_to(1, level.full_scale()), scale_to(1, {0, 0})));
}

bool Lighthouse::line_meets(const engine::Node* target) const {
  return level.yard.detection_line->bounding_box().intersects(target->bounding_box());
}

void Lighthouse::catch_prisoner() {
  // Set at once and not with the game over, so that theft_under_way is false from here on.
  level.character_caught = true;
  level.timers.schedule_once(Method{&level.ending, &Ending::level_Game_Over_action}, 0.5f);
}

}  // namespace keysneak
