/*
 * Plays levels on a simulated clock with simulated touches, and checks how they are lost, won,
 * paused and stretched to the view. The EveryLevel tests run once for each level in the list,
 * while the others pick the level whose timing suits them. A test builds a Game, moves it on with
 * at(), which takes a time on the clock, or wait(), which takes a duration, and then reads the
 * recorded events and the nodes. take_events() empties the record, so where it is called decides
 * what a later check sees. Many times rest on one rhythm: a walk takes a second, a sweep comes two
 * seconds after its warning, and a catch ends the game half a second later.
 */
#include <gmock/gmock.h>

#include "levels/level_list.h"
#include "support/game.h"

namespace tests {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Lacks the closing word of the recorded event, which ends in once, so it relies on times_of()
// accepting a part of the event.
constexpr char sweep_sound[] = "effect Police watching.mp3";
constexpr char stealing_loop[] = "effect Key taking.mp3 loop";

// Steps a frame at a time until the condition holds. The limit of 110 s is longer than the longest
// level, so a condition that never comes fails and does not hang. A failed ASSERT leaves just this
// helper, and the calling test goes on.
void wait_for(Game& game, const auto& condition) {
  const double deadline = game.now() + 110;
  while (!condition() && game.now() < deadline) game.wait(1.0 / 60);
  ASSERT_TRUE(condition());
}

void wait_for_warning(Game& game) {
  wait_for(game, [&] { return game.node("Level_Exclamation.png").opacity > 0; });
}

class EveryLevel : public testing::TestWithParam<int> {};

TEST_P(EveryLevel, ASweepCatchesAtEveryOfficer) {
  const int count = Game({.level = GetParam()}).officer_count();
  for (int k = 1; k <= count; ++k) {
    // The power goes to another officer.
    Game game({.level = GetParam(), .random = {static_cast<std::uint32_t>(k % count)}});
    wait_for_warning(game);
    // The prisoner arrives 1.5 s after the warning and is caught at 2 s. The game over follows at
    // 2.5 s, between the two checks below.
    game.wait(0.5).hold_officer(k);
    EXPECT_FALSE(game.wait(1.9).is_lost()) << "officer " << k;
    EXPECT_TRUE(game.wait(0.1).is_lost()) << "officer " << k;
  }
}

TEST_P(EveryLevel, WaitingAtTheDoorIsSafeUntilTheTimeIsUp) {
  // The countdown has 100 steps, of half a second in the first four levels and of a second in the
  // later ones.
  const double time_up = GetParam() <= 4 ? 50 : 100;
  Game game({.level = GetParam()});
  EXPECT_FALSE(game.at(time_up - 0.1).is_lost());
  // Shows that sweeps did pass over the door, so that surviving them means something.
  EXPECT_GE(game.times_of(sweep_sound).size(), 4u);
  EXPECT_TRUE(game.at(time_up).is_lost());
  EXPECT_EQ(game.time_left(), 0);
}

TEST_P(EveryLevel, TheGameOverComesOnceAndEndsPlay) {
  const double time_up = GetParam() <= 4 ? 50 : 100;
  Game game({.level = GetParam(), .random = {2}});
  // The walk takes a second, so the time runs out halfway. The prisoner must then stay where he
  // is, even after the lift and another half minute.
  game.at(time_up - 0.5).hold_officer(1);
  const Vec2 stopped_at = game.at(time_up).prisoner().position;
  game.take_events();
  game.wait(1).lift();
  game.wait(30);
  EXPECT_THAT(game.take_events(), IsEmpty());
  EXPECT_EQ(game.prisoner().position, stopped_at);
  EXPECT_EQ(game.all("Game-Over.png").size(), 1u);
}

TEST_P(EveryLevel, TheStealingSoundLoopsOnlyForATheft) {
  Game game({.level = GetParam()});
  game.at(1.5).hold_officer(1);
  // Lifted half a second before the arrival, so this first touch may not start the loop. The
  // second walk, from 3 s, ends at 4 s.
  game.at(2).lift();
  game.at(3).hold_officer(1);
  EXPECT_THAT(game.at(4.5).times_of(stealing_loop), ElementsAre(4));
  EXPECT_EQ(game.take_events().back(), stealing_loop) << "the arrival must not cut it off";
}

TEST_P(EveryLevel, TheLayoutStretchesWithTheView) {
  const std::vector<NodeState> designed = Game({.level = GetParam()}).at(1).nodes();
  for (const platform::Size view : {platform::Size{1280, 720}, platform::Size{2048, 1536}}) {
    const Vec2 factor{view.width / 1024, view.height / 768};
    Game game({.level = GetParam(), .view_size = view});
    const std::vector<NodeState> stretched = game.at(1).nodes();
    ASSERT_EQ(stretched.size(), designed.size());
    for (std::size_t i = 0; i < designed.size(); ++i) {
      SCOPED_TRACE(designed[i].image);
      // Parking is in view pixels, and does not stretch.
      const float x = designed[i].position.x;
      // Takes the parking offset off before scaling and puts it back after. At twice the width, a
      // node at x = 1100 is expected at (1100 - 1000) * 2 + 1000 = 1200.
      const float parked = x < -5000 ? -10000.f : x < 0 ? -1000.f : x > 1024 ? 1000.f : 0.f;
      EXPECT_NEAR(stretched[i].position.x, (x - parked) * factor.x + parked, 0.01);
      EXPECT_NEAR(stretched[i].position.y, designed[i].position.y * factor.y, 0.01);
    }
    EXPECT_EQ(game.officer(2).scale, factor);
    game.hold_officer(2);
    // The distance of 50 from the officer does not grow with the view.
    EXPECT_EQ(game.at(2).prisoner().position, (game.officer(2).position - Vec2{50, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, testing::Range(1, keysneak::level_count() + 1));

TEST(LevelEnd, StarsGoByTheTimeLeft) {
  const std::pair<int, int> cases[] = {{88, 3}, {71, 3}, {70, 2}, {31, 2}, {30, 1}, {1, 1}};
  for (const auto& [time_left, stars] : cases) {
    Game game({.level = 1}, harmless);
    // Five seconds to win, which is ten steps.
    game.at((100 - time_left) * 0.5 - 4.75).hold_officer(1);
    ASSERT_TRUE(game.wait(6).is_won());
    EXPECT_EQ(game.time_left(), time_left);
    const auto lit = [](const NodeState& star) { return star.scale.x > 0; };
    EXPECT_EQ(std::ranges::count_if(game.all("star.png"), lit), stars) << time_left;
  }
}

TEST(LevelEnd, AWonLevelDropsItsSweepAndResumesNothing) {
  Game game({.level = 1});
  game.at(6).hold_officer(3);  // the warning comes at 10 s, the last key at 11
  game.at(11.2).tap("Level_pause.png");
  game.tap("resume.png");
  EXPECT_FALSE(game.shows("pause.png"));
  EXPECT_TRUE(game.at(80).is_won());
  EXPECT_FALSE(game.is_lost());
  EXPECT_THAT(game.times_of(sweep_sound), IsEmpty());
  // The win at 11 s comes after 22 steps of half a second, and the countdown stands still from
  // then on.
  EXPECT_EQ(game.time_left(), 78);
}

TEST(LevelEnd, ALastKeyOnTheWayToAnotherOfficerStartsNothingThere) {
  Game game({.level = 1});
  game.at(1).hold_officer(2);
  game.at(5.5).hold_officer(3, 1);
  game.at(6).take_events();
  EXPECT_TRUE(game.at(20).is_won());
  EXPECT_THAT(game.take_events(), IsEmpty());
  EXPECT_FALSE(game.shows("Level_back.png"));
  // Short of officer 3, beside whom he would stand at x = 460: the last key at 6 s stopped him
  // half a second into the walk.
  EXPECT_EQ(game.prisoner().position, (Vec2{332, 129}));
}

TEST(LevelEnd, ACaughtPrisonerCannotWin) {
  platform::MemoryStore store = store_after(1);
  Game game({.level = 2}, {.store = &store});
  game.at(2.7).hold_officer(1);  // caught at 8 s; the third key, an orange one, comes at 8.2
  EXPECT_EQ(game.at(8.1).key_meter(), 70);
  // The theft runs on after the catch until the meter is full, yet this neither wins the level nor
  // changes the stored one.
  EXPECT_EQ(game.at(20).key_meter(), 100);
  EXPECT_TRUE(game.is_lost());
  EXPECT_FALSE(game.is_won());
  EXPECT_EQ(store.get_int("Get_Level"), 1);
}

TEST(LevelEnd, TimeRunningOutJustAfterACatchEndsTheLevelOnce) {
  Game game({.level = 1});
  game.at(37.7).tap("Level_pause.png");
  game.tap("resume.png");  // the next sweep is at 49.7 s, and the time is up at 50.2
  game.at(48.5).hold_officer(1);
  // The catch at 49.7 s would end the game half a second later, at the very moment the time is up,
  // so both endings fall due together and just one fail sound may be heard.
  EXPECT_THAT(game.at(60).times_of("effect Level fail.mp3"), ElementsAre(50.2));
}

TEST(LevelButtons, ThePauseHoldsTheCountdownAndTakesTheTouches) {
  Game game({.level = 4});
  game.at(2).tap("Level_pause.png");
  game.hold_officer(1);
  game.at(30).lift();
  EXPECT_EQ(game.prisoner().position, (Vec2{95, 671}));
  // Four steps had passed when the pause began at 2 s, and the 28 s after it cost nothing.
  EXPECT_EQ(game.time_left(), 96);
  game.tap("resume.png");
  EXPECT_EQ(game.wait(0.5).time_left(), 95);

  game.tap("Level_pause.png");
  game.tap("refresh.png");
  EXPECT_EQ(game.wait(0.1).time_left(), 100);
  EXPECT_EQ(game.officer_count(), 6);

  game.tap("Level_pause.png");
  game.tap("Home.png");
  EXPECT_TRUE(game.wait(0.1).shows("Map_1.png"));
}

}  // namespace
}  // namespace tests
