/*
 * Checks what becomes of a stage when a second finger lands on another officer while the first
 * stays down. Rows name a Source, whose timing formula gives the moment its bar should be full;
 * carry() uses that moment to place both touches, and await_key() then steps the game frame by
 * frame until the key meter moves. Expected times are seconds of game time counted from the start
 * of the game, so each check depends on how far earlier calls have advanced its clock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/game.h"

// A second finger on another officer leaves the running stage going, and its bar then fills by the
// rules of the new officer, even if his own chain has no such stage.
namespace tests {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

constexpr double frame = 1.0 / 60;
constexpr double first_touch = 1.5;
constexpr Vec2 key_meter_point{845, 164};

// An officer who, held from the first touch, runs the wanted stage as his nth bar.
struct Source {
  int level;
  int officer;
  int nth_bar;

  // One second passes after the touch, then each bar takes two: bar 1 is full at 1.5 + 1 + 2 =
  // 4.5, bar 2 at 6.5.
  double full_at() const { return first_touch + 1 + 2 * nth_bar; }
};

// Colour and level make up the name; the values are level, officer and bar, so orange2 is the
// second bar of officer 3 in level 2.
constexpr Source green2{2, 3, 1}, orange2{2, 3, 2};
constexpr Source green5{5, 2, 1}, orange5{5, 4, 1}, red5{5, 4, 2};
constexpr Source green8{8, 5, 1}, orange8{8, 4, 1}, red8{8, 4, 2};
constexpr Source green9{9, 9, 1}, orange9{9, 7, 1}, red9{9, 7, 2};
constexpr Source green10{10, 9, 1}, orange10{10, 7, 2}, red10{10, 4, 2};

// Turns to that officer half a second before the bar is full, so it fills on the way to him.
void carry(Game& game, Source source, int officer) {
  game.at(first_touch).hold_officer(source.officer);
  // Finger 1 lands while the first is still down. For a first bar that is at 4.05, leaving 27
  // frames until 4.5.
  game.at(source.full_at() - 0.45).hold_officer(officer, 1);
}

// Stops in the frame in which the key starts.
bool await_key(Game& game, double until) {
  // The meter is compared with its reading at the call, so a change made before the call is not
  // reported again and repeated calls find successive keys.
  const float before = game.key_meter();
  while (game.now() < until) {
    if (game.wait(frame).key_meter() != before) return true;
  }
  return false;
}

std::vector<double> key_times(Game& game, double until) {
  std::vector<double> times;
  while (await_key(game, until)) times.push_back(game.now());
  return times;
}

// Pointwise also demands equal lengths, so a missing or surplus key fails as well as one more than
// 0.06 s off.
auto are_about(const std::vector<double>& times) {
  return Pointwise(DoubleNear(0.06), times);
}

float bar(Game& game, const std::string& colour) {
  return game.node("Level_" + colour + ".png").percentage;
}

// Names are joined in this fixed order without a separator, so green and red give "greenred", and
// no bar above zero gives an empty string.
std::string filling_bars(Game& game) {
  std::string colours;
  for (const char* colour : {"green", "orange", "red"}) {
    if (bar(game, colour) > 0) colours += colour;
  }
  return colours;
}

TEST(SecondFinger, ACarriedBarFillsByTheNewOfficersRules) {
  const struct {
    Source source;
    int officer;
    Vec2 key_point;
    std::string goes_on_with;
    // Rows that leave this out expect the key to end at the usual point of the meter.
    Vec2 key_target = key_meter_point;
  } cases[] = {
      // Stages that the officer's own chain lacks.
      {green8, 4, {560, 568}, ""},
      {orange8, 1, {130, 620}, "orange"},
      {orange8, 3, {456, 726}, ""},
      {orange8, 7, {940, 566}, ""},
      {red8, 1, {130, 620}, ""},
      {red8, 3, {456, 726}, ""},
      {red8, 7, {940, 566}, ""},
      {green9, 7, {754, 460}, ""},
      {orange9, 3, {366, 578}, ""},
      {orange9, 4, {428, 452}, ""},
      {orange9, 6, {790, 728}, ""},
      {orange9, 8, {837, 595}, "red"},
      {red9, 3, {366, 578}, ""},
      {red9, 6, {790, 728}, ""},
      {green10, 4, {428, 452}, ""},
      {green10, 6, {790, 728}, "", {841, 164}},
      {orange10, 2, {355, 534}, ""},
      {orange10, 3, {366, 578}, ""},
      {orange10, 5, {658, 512}, ""},
      {orange10, 8, {837, 595}, "red"},
      {red10, 2, {355, 534}, ""},
      {red10, 5, {658, 512}, ""},
      // Stages of his own, most with a key that has its own start or target.
      {green2, 2, {431, 649}, "green"},
      {orange2, 1, {154, 570}, "red"},
      {green5, 6, {840, 582}, "green", {841, 164}},
      {orange5, 7, {842, 427}, "red"},
      {red5, 1, {90, 614}, "orange"},
      {green8, 6, {790, 728}, "", {841, 164}},
      {orange8, 6, {790, 728}, "red"},
      {orange9, 1, {430, 706}, "red"},
      {red9, 1, {430, 706}, ""},
      {green9, 2, {430, 706}, "orange"},
      {orange9, 2, {355, 534}, "red"},
      {red9, 2, {355, 534}, ""},
      {green9, 6, {790, 728}, "", {841, 164}},
      {orange10, 1, {430, 706}, "red"},
      {red10, 1, {430, 706}, ""},
      {green10, 2, {430, 706}, "green"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.source.level << ", bar " << c.source.nth_bar
                                    << " of officer " << c.source.officer << " to " << c.officer);
    Game game({.level = c.source.level}, harmless);
    carry(game, c.source, c.officer);

    // The positions below are timed from the frame in which the key starts, so without a key the
    // test ends here.
    ASSERT_TRUE(await_key(game, c.source.full_at() + 0.1));
    EXPECT_EQ(game.node("Level_key.png").position, c.key_point);
    EXPECT_EQ(filling_bars(game.wait(0.3)), c.goes_on_with);
    EXPECT_EQ(game.wait(0.3).node("Level_key.png").position, c.key_target);
  }
}

// The steps run 84, 89, 94, 99, 104, so a check for exactly 100 would never pay.
TEST(SecondFinger, ABarThatPassesAHundredWithoutMeetingItPays) {
  // Officer 1's green goes by 7 to 84; officer 2's steps of 5 take it to 104.
  Game game({.level = 2}, harmless);
  game.at(first_touch).hold_officer(1);
  game.at(3.75).hold_officer(2, 1);
  EXPECT_THAT(key_times(game, 4.6), are_about({4.1}));
}

TEST(SecondFinger, Level2HoldsAStageThatTheOfficerLacks) {
  for (const int officer : {2, 4}) {
    SCOPED_TRACE(officer);
    Game game({.level = orange2.level}, harmless);
    carry(game, orange2, officer);
    // This is at 6.95, past the 6.5 at which the bar would have been full.
    EXPECT_EQ(bar(game.wait(0.9), "orange"), 75);
    // He was touched at 6.05, and his first bar takes three seconds from there.
    EXPECT_THAT(key_times(game, 9.5), are_about({9.05})) << "only his own green gives a key";
  }
}

TEST(SecondFinger, TheArrivalRestartsACarriedBarInLevel5ButNotInLevel8) {
  // The second finger lands at 3.05. A restarted bar needs three seconds more, hence 6.05; one
  // that goes on is full at 4.5, as if nothing had happened.
  for (const auto& [source, full_at] : {std::pair{green5, 6.05}, std::pair{green8, 4.5}}) {
    SCOPED_TRACE(source.level);
    Game game({.level = source.level}, harmless);
    game.at(first_touch).hold_officer(source.officer);
    game.at(3.05).hold_officer(3, 1);
    ASSERT_TRUE(await_key(game, 7));
    EXPECT_NEAR(game.now(), full_at, 0.1);
  }
}

TEST(SecondFinger, Level8Officer1TakesTwoOrangeBarsThenRedWithAWarningEveryThreeSeconds) {
  Game game({.level = orange8.level}, harmless);
  carry(game, orange8, 1);
  // Orange, orange and red, beside the two greens that the arrival starts.
  EXPECT_THAT(key_times(game, 17), are_about({4.5, 6.5, 7.05, 8.5, 9.05}));
  EXPECT_THAT(game.times_of("effect Police watching.mp3"), are_about({7, 10, 13, 16}));
}

TEST(SecondFinger, Level8Officer8LetsAnOrangeBarRunOverWithoutAKey) {
  Game game({.level = orange8.level}, harmless);
  carry(game, orange8, 8);
  // No key comes at 4.5, when the carried bar would have paid.
  EXPECT_THAT(key_times(game, 12), are_about({7.05, 9.05})) << "his own green and red";
  EXPECT_EQ(bar(game, "orange"), 100);
}

TEST(SecondFinger, AnOrangeBarCarriedToOfficer8LeavesOfficer7HisOwn) {
  for (const Source source : {orange9, orange10}) {
    SCOPED_TRACE(source.level);
    Game game({.level = source.level}, harmless);
    carry(game, source, 8);
    ASSERT_TRUE(await_key(game, source.full_at() + 0.1));
    game.lift(0);
    game.lift(1);

    game.wait(1).hold_officer(7);
    // The key won at officer 8 has not used up officer 7's stage: touched again, he still fills
    // orange.
    EXPECT_EQ(filling_bars(game.wait(1.5)), "orange");
  }
}

TEST(SecondFinger, ArrivingAtASpentOfficerCanStopTheCarriedStage) {
  const struct {
    Source source;
    int spent_officer;
    bool stops;
  } cases[] = {{green5, 5, true},
               {green8, 3, false},
               {green9, 6, true},
               {{9, 8, 2}, 7, true},
               {green10, 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "level " << c.source.level << ", officer " << c.spent_officer);
    Game game({.level = c.source.level}, harmless);
    game.at(first_touch).hold_officer(c.spent_officer);
    // Holding him from 1.5 to 9 is what spends him, before the source officer is touched.
    game.at(9).lift();

    game.hold_officer(c.source.officer);
    // A quarter of a second into the wanted bar: 1.25 s after the touch for a first bar, which
    // starts at 1, and 3.25 s for a second, which starts at 3.
    game.wait(2 * c.source.nth_bar - 0.75).hold_officer(c.spent_officer, 1);
    // At the source's own pace the bar has 1.75 s left, so four seconds without a key mean that
    // the stage has stopped.
    EXPECT_EQ(await_key(game, game.now() + 4), !c.stops);
  }
}

}  // namespace
}  // namespace tests
