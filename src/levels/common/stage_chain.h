#pragma once

#include <array>
#include <optional>
#include <span>

#include "engine/basics.h"

// The words in which a level's table tells what each officer gives.
//
// The prisoner's arrival starts one of three stages. A running stage fills its bar again and again,
// each full bar a key, until it ends; its end marks it as done and may start the next.
namespace keysneak {

using engine::Vec2;

enum class Stage { green, orange, red };

using Stages = std::span<const Stage>;
inline constexpr std::array<Stage, 0> no_stages{};
inline constexpr std::array green_only{Stage::green};
inline constexpr std::array all_stages{Stage::green, Stage::orange, Stage::red};

// One of a kind for each stage.
template <class T>
struct PerStage {
  constexpr T& operator[](Stage stage) { return by_stage[static_cast<std::size_t>(stage)]; }
  constexpr const T& operator[](Stage stage) const {
    return by_stage[static_cast<std::size_t>(stage)];
  }

  std::array<T, all_stages.size()> by_stage{};
};

// What an arrival or a full bar does. Combine with |; the steps are taken in this order.
enum class Steps : unsigned {
  nothing = 0,
  silence = 1 << 0,  // stops all sound effects
  // Only with a second finger can a stage still be running when the prisoner arrives.
  stop_green = 1 << 1,
  stop_orange = 1 << 2,
  stop_red = 1 << 3,
  hide = 1 << 4,               // parks the bar frame
  set_lock = 1 << 5,           // arrivals start nothing until the officer's release
  release_once = 1 << 6,       // schedules the officer's release
  release_repeating = 1 << 7,  // the same, for the rest of the level
  start_green = 1 << 8,
  start_orange = 1 << 9,
  hasten_warning = 1 << 10,  // until the finger is lifted
  plain_red = 1 << 11,

  stop_all = stop_green | stop_orange | stop_red,
  lock = set_lock | release_once,
  red_start = hasten_warning | plain_red,
};

constexpr Steps operator|(Steps a, Steps b) {
  return static_cast<Steps>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr bool includes(Steps steps, Steps step) {
  return (steps | step) == steps;
}

// The first test that holds decides what an arrival does; if none does, the bars stay empty.
struct ArrivalTest {
  std::optional<Stage> unless_done;
  Steps then;
};

constexpr ArrivalTest unless_done(Stage stage, Steps then) {
  return {stage, then};
}

constexpr ArrivalTest unless_done(Stage stage) {
  constexpr PerStage<Steps> start{{Steps::start_green, Steps::start_orange, Steps::red_start}};
  return {stage, start[stage]};
}

constexpr ArrivalTest otherwise(Steps then) {
  return {std::nullopt, then};
}

constexpr ArrivalTest always(Steps then) {
  return otherwise(then);
}

// Full bars are counted over the whole level, so a stage that is started again after its counted
// end goes on for good.
enum class Ends {
  at_any_bar,
  at_first_bar,
  at_second_bar,
  never,
  never_fills,  // the bar runs over and gives no key
  never_ticks,  // the bar stands still
};

inline constexpr Vec2 usual_key_target{845, 164};

// Left at its defaults, a stage gives one key and ends. That also serves for the stages outside an
// officer's chain, which a second finger can carry over from another officer.
struct StageRule {
  Ends ends = Ends::at_any_bar;
  Steps every_bar = Steps::nothing;
  bool logs_count = false;
  bool done_at_every_bar = false;  // so that leaving after one bar skips the second

  // At its end:
  std::optional<Stage> marks;    // as done, in place of itself
  std::optional<Stage> unmarks;  // takes back its done mark
  Steps then = Steps::nothing;
  std::optional<float> warning_period;

  std::optional<Vec2> key_point;  // where the key starts, if not at the bar
  Vec2 key_target = usual_key_target;
};

inline constexpr StageRule no_such_stage{.ends = Ends::never_ticks};

// A release lifts the officer's lock, and may take back a done mark. It starts nothing.
struct Release {
  float after = 5;  // seconds
  std::optional<Stage> unmarks;
};

}  // namespace keysneak
