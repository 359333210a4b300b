/*
 * Runs small scenes frame by frame and checks when timers, actions, scene changes and touches take
 * effect. Alarms note the game's clock whenever they are called; game.at() moves the game on to a
 * given second, and the noted times are then compared with exact values or with windows one frame
 * wide. Much turns on the order within a frame: actions, then timers, then the replacement of the
 * scene. The EngineTime tests repeat at three frame rates, the others run at 60.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "engine/actions.h"
#include "engine/menu.h"
#include "support/game.h"
#include "support/listeners.h"

namespace tests {
namespace {

using namespace engine::actions;
using namespace std::chrono_literals;
using engine::make_node;
using engine::Transition;
using testing::ElementsAre;
using testing::IsEmpty;

// Something to call, that notes when it ran.
struct Alarm {
  // The time is noted before `then` runs, so a hook that throws or stops its own timer still
  // leaves its mark.
  void ring(float = 0) {
    times.push_back(game.now());
    if (then) then();
  }
  // Each call names the same object and method, which is how the tests change or unschedule a
  // timer set earlier.
  engine::Method<Alarm> timer() { return {this, &Alarm::ring}; }
  engine::ActionPtr action() {
    return call([this] { ring(); });
  }

  Game& game;
  std::function<void()> then;
  std::vector<double> times;
};

// The alarms hold a reference to `game`, so it has to stay declared before them.
struct EngineTest : testing::Test {
  explicit EngineTest(int frames_per_second = 60)
      : game({.frames_per_second = frames_per_second}), frame(1.0 / frames_per_second) {
    game.engine().scenes().run_first_scene(engine::make_scene(layer));
  }

  // Matches the times of the first frames at or after these.
  template <class... Seconds>
  auto at_times(Seconds... seconds) const {
    // At 60 frames a second, 0.07 is matched by the frame at 0.0833, as the window ends just
    // before 0.0867. The 1e-6 absorbs rounding, and ElementsAre also fails on a run too many or
    // too few.
    return ElementsAre(
        testing::AllOf(testing::Gt(seconds - 1e-6), testing::Lt(seconds + frame - 1e-6))...);
  }

  Game game;
  double frame;
  TouchListener* layer = make_node<TouchListener>();
  Alarm first{game}, second{game}, third{game};
};

// At 144 frames a second a period of 0.1 s takes 14.4 frames, so rounding to whole frames would
// show there.
struct EngineTime : EngineTest, testing::WithParamInterface<int> {
  EngineTime() : EngineTest(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(FramesPerSecond, EngineTime, testing::Values(30, 60, 144),
                         testing::PrintToStringParamName());

TEST_P(EngineTime, TimersDoNotDrift) {
  layer->timers.schedule(first.timer(), 0.1f);
  layer->timers.schedule_once(second.timer(), 2);
  layer->timers.schedule(third.timer(), 1);
  game.at(100);
  // Stops the test on a wrong count, before element 19 is read. That is the 20th run, due at 20
  // times 0.1 s.
  ASSERT_EQ(first.times.size(), 1000u);
  EXPECT_THAT(second.times, ElementsAre(2));
  EXPECT_EQ(first.times[19], 2);
  ASSERT_EQ(third.times.size(), 100u);
  EXPECT_EQ(third.times.back(), 100);
}

TEST_P(EngineTime, ActionsCarryTheOvershootIntoTheNextStep) {
  // One round lasts 0.1 s: 0.03 s of delay, then the longer branch of the spawn, 0.07 s. That
  // makes 100 rounds in 10 s, but only if time left over from a frame counts towards the next
  // step.
  layer->actions.run(repeat_forever(
      sequence(delay(0.03f), spawn(delay(0.02f), scale_to(0.07f, {2, 2})), first.action())));
  // The first move ends at 1 s and the second takes 2 s, so at 2 s it is half way, at y 25.
  layer->actions.run(sequence(delay(0.01f), move_to(0.99f, {100, 0}), move_to(2, {100, 50})));
  game.at(2);
  EXPECT_EQ(layer->position, (Vec2{100, 25}));
  game.at(10);
  EXPECT_EQ(layer->position, (Vec2{100, 50}));
  ASSERT_EQ(first.times.size(), 100u);
  EXPECT_EQ(first.times.back(), 10);
}

TEST_P(EngineTime, ANewPeriodKeepsTheTimeCountedButNothingPilesUp) {
  layer->timers.schedule(first.timer(), 5);
  layer->timers.schedule(second.timer(), 5);
  game.at(3);
  // Three seconds are already counted, so the new period of 4 is complete at 4 s, not at 7.
  layer->timers.schedule(first.timer(), 4);
  // Three periods of 1 s would fit into the time counted, yet a single run follows in the next
  // frame and the rest go on from there.
  layer->timers.schedule(second.timer(), 1);
  game.at(5.5);
  EXPECT_THAT(first.times, at_times(4));
  EXPECT_THAT(second.times, at_times(3 + frame, 4 + frame, 5 + frame));
}

// Periods that are no whole number of frames, so that each run comes a little late.
TEST_P(EngineTime, WhatATimerSchedulesCountsFromWhenThatTimerFellDue) {
  layer->timers.schedule(first.timer(), 0.07f);
  // At 60 frames a second `first` runs at 0.0833 but was due at 0.07, so `second` is due at 0.14
  // and runs at 0.15. Counted from the late run it would come at 0.1667, outside the window.
  first.then = [&] { layer->timers.schedule_once(second.timer(), 0.07f); };
  game.at(0.2);
  EXPECT_THAT(first.times, at_times(0.07, 0.14));
  EXPECT_THAT(second.times, at_times(0.14));
}

// Only what it schedules on its own node, and only while it runs, even if it throws.
TEST_P(EngineTime, ATimersLatenessStaysWithItsNodeAndItsCall) {
  auto* other = layer->add_child(make_node<engine::Node>());
  layer->timers.schedule(first.timer(), 0.07f);
  first.then = [&] {
    // On another node the delay counts from the frame in which `first` ran, not from when it was
    // due.
    other->timers.schedule_once(second.timer(), 0.07f);
    throw std::runtime_error("a fault in the call");
  };
  EXPECT_THROW(game.at(0.1), std::runtime_error);
  // The timer goes on repeating, so the hook is cleared to keep it from throwing again.
  first.then = {};
  layer->timers.schedule_once(third.timer(), 0.07f);
  const double scheduled = game.now();
  game.at(0.3);
  EXPECT_THAT(second.times, at_times(first.times.at(0) + 0.07));
  EXPECT_THAT(third.times, at_times(scheduled + 0.07));
}

TEST_P(EngineTime, AFadeRunsBothScenesForASecondThroughBlack) {
  auto& scenes = game.engine().scenes();
  auto* next = make_node<TouchListener>();
  // A weak pointer shows when the old layer is freed without keeping it alive.
  const std::weak_ptr<engine::Node> old = layer->weak_from_this();
  layer->timers.schedule(first.timer(), 0.75f);
  next->timers.schedule(second.timer(), 0.75f);
  scenes.replace_scene(engine::make_scene(next), Transition::fade);
  // The new scene comes in at the end of the first frame, so the fade spans `frame` to `frame` + 1
  // and is darkest half way.
  game.at(frame + 0.5);
  EXPECT_NEAR(scenes.frame().darkness, 1, 1e-3);
  game.at(1);
  EXPECT_FALSE(old.expired());
  game.at(1 + frame);
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(scenes.frame().darkness, 0);
  game.at(2);
  // The old layer's timer still runs during the fade, at 0.75 s; its next run, at 1.5 s, is gone
  // with the scene.
  EXPECT_THAT(first.times, at_times(0.75));
  EXPECT_THAT(second.times, at_times(frame + 0.75, frame + 1.5));
}

TEST_F(EngineTest, AFrameRunsActionsThenTimersAsScheduledThenTheReplacement) {
  std::string order;
  first.then = [&] {
    order += "action, ";
    // Asked for in the actions, the first part of the frame, yet both timers still run before the
    // scene goes. If it stayed, they would run again at 2 s and lengthen `order`.
    game.engine().scenes().replace_scene(make_node<engine::Scene>(), Transition::none);
  };
  second.then = [&] { order += "older timer, "; };
  third.then = [&] { order += "newer timer"; };
  // The older timer sits on a child and the newer on its parent, so the order cannot come from the
  // tree.
  layer->add_child(make_node<engine::Node>())->timers.schedule(second.timer(), 1);
  layer->timers.schedule(third.timer(), 1);
  layer->actions.run(sequence(delay(1), first.action()));
  game.at(3);
  EXPECT_EQ(order, "action, older timer, newer timer");
}

TEST_F(EngineTest, ATimerSetDuringAFrameWaitsForTheNext) {
  layer->timers.schedule(third.timer(), 1);
  first.then = [&] {
    layer->timers.schedule_once(second.timer(), 0);
    // `third` was due in this very frame, but its new period puts it off to the next one.
    layer->timers.schedule(third.timer(), 0.5f);
  };
  layer->actions.run(sequence(delay(1), first.action()));
  game.at(1.25);
  EXPECT_THAT(second.times, at_times(1 + frame));
  EXPECT_THAT(third.times, at_times(1 + frame));
}

// Set up before the timer that asks about `second` at 1 s, so that only what a frame schedules
// comes after it in that frame.
struct FallingDue;
// One way for `second` to stand at 1 s, with the answer expected when `third` asks about it in
// that frame.
struct PendingCall {
  const char* name;
  std::function<void(FallingDue&)> set_up;
  bool runs_later_in_the_frame;
};

// Found by GoogleTest through the argument's type, so a failure prints the name and not the bytes
// of the struct.
void PrintTo(const PendingCall& call, std::ostream* out) {
  *out << call.name;
}

struct FallingDue : EngineTest, testing::WithParamInterface<PendingCall> {
  // In that frame's actions, before its timers.
  void in_frame_at(double seconds, std::function<void()> what) {
    layer->actions.run(sequence(delay(static_cast<float>(seconds)), call(std::move(what))));
  }
  void schedule_second_once(float delay) { layer->timers.schedule_once(second.timer(), delay); }
};

INSTANTIATE_TEST_SUITE_P(
    Calls, FallingDue,
    testing::Values(
        PendingCall{"Listed",
                    [](auto& t) { t.in_frame_at(0.5, [&t] { t.schedule_second_once(0.5f); }); },
                    true},
        PendingCall{"AddedInTheFrame",
                    [](auto& t) { t.in_frame_at(1, [&t] { t.schedule_second_once(0); }); }, false},
        PendingCall{"RunAlready", [](auto& t) { t.layer->timers.schedule(t.second.timer(), 0); },
                    false},
        PendingCall{"GivenANewPeriodInTheFrame",
                    [](auto& t) {
                      t.in_frame_at(0.5,
                                    [&t] { t.layer->timers.schedule(t.second.timer(), 0.5f); });
                      // Without this change `second` would be due at 1 s and run after `third`;
                      // the new period defers it to the next frame.
                      t.in_frame_at(1, [&t] { t.layer->timers.schedule(t.second.timer(), 0.25f); });
                    },
                    false},
        PendingCall{"Unscheduled",
                    [](auto& t) {
                      t.in_frame_at(0.5, [&t] { t.schedule_second_once(0.5f); });
                      t.in_frame_at(1, [&t] { t.layer->timers.unschedule(t.second.timer()); });
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(FallingDue, ATimerKnowsWhetherAnotherRunsLaterInItsFrame) {
  std::optional<bool> answer;
  std::size_t runs_before = 0;
  // Takes the engine's answer together with the number of runs so far, so that the answer can be
  // checked against what really followed.
  third.then = [&] {
    answer = layer->timers.falls_due_now(second.timer());
    runs_before = second.times.size();
  };
  // The set-up adds its actions and timers before `third` is scheduled, which fixes their order at
  // 1 s.
  GetParam().set_up(*this);
  layer->timers.schedule_once(third.timer(), 1);
  game.at(1.5);
  ASSERT_THAT(third.times, at_times(1));
  const auto runs_in_the_frame = [&](auto end) {
    return std::count(second.times.begin(), end, third.times[0]);
  };
  // Runs in one frame share the same clock value, so they can be counted by equality. A total
  // above the count taken at the question means that `second` ran after it.
  const bool ran_later =
      runs_in_the_frame(second.times.end()) > runs_in_the_frame(second.times.begin() + runs_before);
  EXPECT_EQ(answer, GetParam().runs_later_in_the_frame);
  EXPECT_EQ(ran_later, GetParam().runs_later_in_the_frame);
}

TEST_F(EngineTest, ASingleCallKeepsItsTimeAndCanBeArmedAgain) {
  layer->timers.schedule_once(first.timer(), 2);
  game.at(1);
  // A call already pending keeps its time: it still comes at 2 s, not at 5 or 6. The hook then
  // arms it for 5 s, and the next call, at 8 s, lies past the end.
  layer->timers.schedule_once(first.timer(), 5);
  first.then = [&] { layer->timers.schedule_once(first.timer(), 3); };
  game.at(7);
  EXPECT_THAT(first.times, at_times(2, 5));
}

TEST_F(EngineTest, AskingARepeatingTimerForASingleCallRunsItEveryFrame) {
  layer->timers.schedule(first.timer(), 5);
  game.at(1);
  // The delay of 2 s plays no part here; the timer stays a repeating one and runs in each of the
  // next three frames.
  layer->timers.schedule_once(first.timer(), 2);
  game.wait(3 * frame);
  EXPECT_THAT(first.times, at_times(1 + frame, 1 + 2 * frame, 1 + 3 * frame));
}

TEST_F(EngineTest, UnschedulingDropsEvenADueCallAndSchedulingAgainCountsFromZero) {
  // Unscheduling a timer that was not scheduled has to pass without effect.
  layer->timers.unschedule(first.timer());
  layer->timers.schedule(first.timer(), 1);
  layer->timers.schedule(second.timer(), 1);
  layer->timers.schedule(third.timer(), 1.5f);
  first.then = [&] {
    // `second` is due in this same frame, after `first`, and must still be dropped.
    for (Alarm* alarm : {&first, &second, &third}) layer->timers.unschedule(alarm->timer());
    // `third` had counted 1 s of its 1.5. Dropped and set again it starts from zero, so it runs at
    // 2.5 s and not at 1.5.
    layer->timers.schedule(third.timer(), 1.5f);
  };
  game.at(3);
  EXPECT_THAT(first.times, at_times(1));
  EXPECT_THAT(second.times, IsEmpty());
  EXPECT_THAT(third.times, at_times(2.5));
}

TEST_F(EngineTest, ACallbackMayStopItsOwnActionAndStartAnother) {
  first.then = [&] {
    // Called from inside a running spawn: neither its other branch, nor the step after it, nor the
    // separate action below may still reach `second`. The child and the action added next change
    // the node while its actions are being run.
    layer->actions.stop_all();
    layer->add_child(make_node<engine::Node>());
    layer->actions.run(sequence(delay(1), third.action()));
  };
  layer->actions.run(
      repeat_forever(sequence(delay(1), spawn(first.action(), second.action()), second.action())));
  layer->actions.run(sequence(delay(1), second.action()));
  game.at(4);
  EXPECT_THAT(first.times, at_times(1));
  EXPECT_THAT(second.times, IsEmpty());
  EXPECT_THAT(third.times, at_times(2));
}

TEST_F(EngineTest, StoppingOneActionLeavesTheNodeAsItIsAndTheOthersRunning) {
  const engine::ActionId move = layer->actions.run(move_to(2, {100, 0}));
  layer->actions.run(scale_to(2, {3, 3}));
  game.at(1);
  // Half of the 2 s move is done, so x stays at 50, while the scaling goes on to its end at 3.
  layer->actions.stop(move);
  game.at(3);
  EXPECT_EQ(layer->position, (Vec2{50, 0}));
  EXPECT_EQ(layer->scale, (Vec2{3, 3}));
}

TEST_F(EngineTest, AStallCountsAsATenthOfASecond) {
  layer->actions.run(move_to(1, {100, 0}));
  // An hour in one step moves the node by a tenth of its one-second path, 10 of 100.
  game.engine().advance(1h);
  EXPECT_FLOAT_EQ(layer->position.x, 10);
}

TEST_F(EngineTest, TheBoundingBoxEnclosesTheNodeScaledAndTurnedClockwiseAboutItsAnchor) {
  struct Plank final : engine::Node {
    engine::Size size() const override { return {50, 20}; }
  } plank;
  // The anchor is the middle of the left edge, and the scale makes the plank 100 long and 20 high.
  // Unturned it reaches from x 200 to 300 and from y 290 to 310.
  plank.position = {200, 300};
  plank.anchor = {0, 0.5f};
  plank.scale = {2, 1};
  constexpr float cos30 = std::numbers::sqrt3_v<float> / 2;
  // At 90 degrees the length points down, to y 200. At -30 the far end rises by 100 times sin 30,
  // or 50, and the half height of 10 adds 5 across and 10 times cos 30 upwards.
  const std::pair<float, engine::Rect> cases[] = {
      {0, {{200, 290}, {300, 310}}},
      {90, {{190, 200}, {210, 300}}},
      {-30, {{195, 300 - 10 * cos30}, {205 + 100 * cos30, 350 + 10 * cos30}}},
  };
  for (const auto& [rotation, expected] : cases) {
    SCOPED_TRACE(rotation);
    plank.rotation = rotation;
    const engine::Rect box = plank.bounding_box();
    EXPECT_NEAR(box.min.x, expected.min.x, 1e-3);
    EXPECT_NEAR(box.min.y, expected.min.y, 1e-3);
    EXPECT_NEAR(box.max.x, expected.max.x, 1e-3);
    EXPECT_NEAR(box.max.y, expected.max.y, 1e-3);
  }
}

TEST_F(EngineTest, AMenuSwallowsTouchesOnItsItemAndFiresWhenTheyEndThere) {
  constexpr Vec2 on_item{300, 300};
  auto* item = make_node<engine::ImageMenuItem>("resume.png", "refresh.png", [&] { first.ring(); });
  layer->add_child(make_node<engine::Menu>(item))->position = on_item;

  game.press(on_item, 0);
  EXPECT_TRUE(game.shows("refresh.png"));
  // A second finger beside the item goes to the layer below. Dragging it onto the item and lifting
  // it there fires nothing, as its touch did not begin on the item.
  game.press(empty_ground, 1);
  game.drag(on_item, 1);
  game.lift(1);
  // The first finger leaves the item before it is lifted, which also fires nothing.
  game.drag(empty_ground, 0);
  game.lift(0);
  EXPECT_THAT(first.times, IsEmpty());

  // Finding the item by its resting image also shows that it is no longer drawn as pressed.
  game.tap("resume.png");
  EXPECT_EQ(first.times.size(), 1u);
  EXPECT_THAT(layer->by_finger, ElementsAre("began 1", "moved 1", "ended 1"));
}

TEST_F(EngineTest, NoTouchFromBeforeOrDuringAFadeReachesEitherScene) {
  auto* next = make_node<TouchListener>();
  game.press(empty_ground, 0);
  game.engine().scenes().replace_scene(engine::make_scene(next), Transition::fade);
  // The replacement is asked for but no frame has run yet, and the old scene already gets no more
  // touches.
  game.press(empty_ground, 1);
  game.at(0.9).press(empty_ground, 2);
  game.drag(empty_ground, 0);
  EXPECT_THAT(layer->by_finger, ElementsAre("began 0"));

  game.at(1.1);
  // The new scene did not see these touches begin, so it must not hear of their end; only finger
  // 3, pressed after the fade, reaches it.
  for (const int finger : {0, 1, 2}) game.lift(finger);
  game.press(empty_ground, 3);
  EXPECT_THAT(next->by_finger, ElementsAre("began 3"));
}

}  // namespace
}  // namespace tests
