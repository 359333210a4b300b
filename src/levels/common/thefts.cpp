/*
 * Turns time spent at an officer into keys. An arrival chooses a stage, whose timer raises that
 * stage's percentage until the bar is full; the full bar then counts for the officer, runs the
 * steps in his table, sends a key flying and feeds the meter that wins the level. Percentages are
 * shared by all officers, whereas counts, marks and locks belong to one officer and outlast a
 * change of officer.
 */
#include "levels/common/thefts.h"

#include "app/sounds.h"
#include "engine/actions.h"
#include "engine/engine.h"
#include "levels/common/level_scene.h"

namespace keysneak {

using namespace engine::actions;
using engine::Method;

namespace {

constexpr float tick_seconds = 0.1f;
constexpr int full = 100;

// A bar carried over from an officer of another step can pass 100 without meeting it.
bool is_full(int value) {
  return value >= full;
}

// Tests for the exact count, so at_second_bar is met by bar 2 and not by bar 3.
bool ends_stage(Ends ends, int full_bars) {
  return ends == Ends::at_any_bar || (ends == Ends::at_first_bar && full_bars == 1) ||
         (ends == Ends::at_second_bar && full_bars == 2);
}

}  // namespace

// Each stage's own timer.
engine::Method<Thefts> Thefts::update(Stage stage) {
  static constexpr PerStage<void (Thefts::*)(float)> updates{
      {&Thefts::green_progrss_update, &Thefts::orange_progrss_update, &Thefts::red_progrss_update}};
  // Both start and stop build their timer here, so the value to unschedule equals the one
  // scheduled.
  return {this, updates[stage]};
}

// Differs by officer, so each has a timer of his own.
struct Thefts::ReleaseCall {
  Thefts* thefts;
  // Fixed when the release is scheduled, because another officer may be current when it fires.
  int k;

  void operator()(float) const { thefts->level_relese_police(k); }
  bool operator==(const ReleaseCall&) const = default;
};

Thefts::Thefts(LevelScene& level) : level(level), rules(level.definition.thefts) {}

void Thefts::progressbar_load() {
  clear(rules.arrival_clears);
  // Needs a bar for each stage; level 1 lays out only green and has this rule off.
  if (rules.arrival_empties_bars) {
    for (const Stage stage : all_stages) level.yard.bar(stage)->set_percentage(0);
  }
  if (rules.arrival_sounds) sounds::play_alone(sounds::stealing);

  if (officer().locked) return take_steps(rules.at_locked_officer);
  // Must precede the tests, whose steps may hide the frame again.
  level.yard.bar_frame->position = level.to_pixels(officer().definition->bar_point);
  // The first entry whose stage isn't done wins. Level 3's officer 5, with green done and red not,
  // takes his second entry, the one for red.
  for (const ArrivalTest& test : officer().definition->arrival) {
    const bool done = test.unless_done && officer().done[*test.unless_done];
    if (!done) return take_steps(test.then);
  }
}

// Leaves release timers alone, so a lock still opens after the finger is lifted.
void Thefts::give_up() {
  clear(rules.touch_end_clears);
  park_bar_frame(bar_frame_rest);
  stop(all_stages);
}

void Thefts::break_off(Stages to_stop, Stages to_clear) {
  clear(to_clear);
  park_bar_frame({625, 593});
  stop(to_stop);
}

// Works on whichever officer is current now, not the one at whom the stage started.
void Thefts::tick(Stage stage) {
  const OfficerDefinition& definition = *officer().definition;
  const Ends ends = definition.rule(stage).ends;
  // The timer stays scheduled, so a held stage goes on from its old number after the release.
  if (ends == Ends::never_ticks || (officer().locked && rules.lock_holds_running_stage)) return;

  int& value = progress[stage];
  value += definition.tick_step;
  level.yard.bar(stage)->set_percentage(static_cast<float>(value));
  if (ends == Ends::never_fills || !is_full(value)) return;

  // The surplus is dropped. At a step of 7 the 15th tick reaches 105 after 1.5 seconds, and the
  // next bar starts from 0, not 5.
  value = 0;
  take_full_bar(stage);
}

void Thefts::take_full_bar(Stage stage) {
  const StageRule& rule = officer().definition->rule(stage);
  const int full_bars = ++officer().count[stage];

  if (stage == Stage::red && rules.red_bar_stops_effects) sounds::stop_effects();
  if (rules.bar_empties == BarEmpties::at_every_full_bar) level.yard.bar(stage)->set_percentage(0);
  if (rule.logs_count) engine::log(".........%d", full_bars);
  if (rule.done_at_every_bar) officer().done[stage] = true;
  take_steps(rule.every_bar);
  if (ends_stage(rule.ends, full_bars)) end_stage(stage, rule);

  fly_key(rule);
  // The step decides how many keys win: 35 gives 35, 70 and 105, so three.
  fill_progress += rules.key_step;
  level.yard.key_meter_bar->set_percentage(static_cast<float>(fill_progress));

  // A bar can still fill between a catch and its game over, but that is too late.
  if (fill_progress >= full && !level.character_caught) {
    sounds::stop_effects();
    park_bar_frame(bar_frame_rest);
    level.ending.level_Completed();
  }
}

void Thefts::end_stage(Stage stage, const StageRule& rule) {
  // Comes before the follow-up steps, since a later stop would kill a stage they had just
  // restarted.
  stop(stage);
  if (rules.bar_empties == BarEmpties::at_stage_end) level.yard.bar(stage)->set_percentage(0);
  officer().done[rule.marks.value_or(stage)] = true;
  if (rule.unmarks) officer().done[*rule.unmarks] = false;
  take_steps(rule.then);
  if (rule.warning_period) level.lighthouse.warn_every(*rule.warning_period);
}

// The order below is fixed, whatever order a table writes its steps in. Stops come before starts,
// so one call can do both.
void Thefts::take_steps(Steps steps) {
  const ReleaseCall release{this, level.current_police};
  const float release_after = officer().definition->release.after;

  if (includes(steps, Steps::silence)) sounds::stop_effects();
  if (includes(steps, Steps::stop_green)) stop(Stage::green);
  if (includes(steps, Steps::stop_orange)) stop(Stage::orange);
  if (includes(steps, Steps::stop_red)) stop(Stage::red);
  if (includes(steps, Steps::hide)) park_bar_frame(bar_frame_rest);
  if (includes(steps, Steps::set_lock)) officer().locked = true;
  if (includes(steps, Steps::release_once)) level.timers.schedule_once(release, release_after);
  if (includes(steps, Steps::release_repeating)) level.timers.schedule(release, release_after);
  if (includes(steps, Steps::start_green)) start(Stage::green);
  if (includes(steps, Steps::start_orange)) start(Stage::orange);
  if (includes(steps, Steps::hasten_warning)) {
    level.lighthouse.warn_every(level.definition.lighthouse.red_period);
  }
  if (includes(steps, Steps::plain_red)) start(Stage::red);
}

// Only opens the lock and takes off a mark; the next arrival then picks the stage.
void Thefts::level_relese_police(int k) {
  Officer& released = level.police.at(k);
  released.locked = false;
  if (const auto stage = released.definition->release.unmarks) released.done[*stage] = false;
}

void Thefts::fly_key(const StageRule& rule) {
  Sprite* key = level.yard.key_sprite;
  key->position = level.to_pixels(rule.key_point.value_or(officer().definition->bar_point));
  key->actions.run(sequence(move_to(0.5f, level.to_pixels(rule.key_target)), delay(0.2f),
                            move_to(0, level.to_pixels(usual_key_target) + parked_left)));
}

void Thefts::start(Stage stage) {
  level.timers.schedule(update(stage), tick_seconds);
}

void Thefts::stop(Stage stage) {
  level.timers.unschedule(update(stage));
}

void Thefts::stop(Stages stages) {
  for (const Stage stage : stages) stop(stage);
}

// Changes the numbers alone; a bar on screen shows its old fill until its next set_percentage.
void Thefts::clear(Stages stages) {
  for (const Stage stage : stages) progress[stage] = 0;
}

void Thefts::park_bar_frame(Vec2 design_point) {
  level.yard.bar_frame->position = level.to_pixels(design_point) + parked_left;
}

// There always is one: what sends the prisoner home also stops his walk and every stage.
Officer& Thefts::officer() {
  return level.police.at(level.current_police);
}

}  // namespace keysneak
