/*
 * Plays levels 5, 6 and 7 on a scripted clock to pin down the ghost, a pickup that appears beside
 * officers and shields the prisoner from sweeps for five seconds after it is touched. Each test
 * fixes the random draws to choose where the pickup goes, then holds and lifts officers at set
 * times around a placement or a sweep. It then reads the pickup, the marker, the beam and whether
 * the game is lost. The helpers hold the times and counts in which the levels differ, so a change
 * in a level's timing shows up there first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "support/game.h"

namespace tests {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr Vec2 home{95, 671};
constexpr char sweep_sound[] = "effect Police watching.mp3";

// Within half a unit in a straight line, so that rounding in a movement does not matter.
MATCHER_P(IsAt, point, "") {
  return std::hypot(arg.x - point.x, arg.y - point.y) < 0.5f;
}

auto about(double seconds) {
  return DoubleNear(seconds, 0.06);
}

std::string trace(int level, int k) {
  return "level " + std::to_string(level) + ", officer " + std::to_string(k);
}

// A level whose placements draw these officers.
hosts::Setup offering(int level, std::initializer_list<int> officers) {
  hosts::Setup setup{.level = level, .random = {}};
  // Officers count from 1 and draws from 0, so officer 3 is asked for with a draw of 2.
  for (const int k : officers) setup.random.push_back(static_cast<std::uint32_t>(k - 1));
  return setup;
}

// Needed before a Game exists, to choose its draws.
int officers_in(int level) {
  return level == 5 ? 7 : 8;
}

double placement_period(int level) {
  return level == 6 ? 10 : 5;
}

// The first sweep after the first placement.
double sweep_time(int level) {
  if (level == 5) return 9;
  return level == 6 ? 16 : 7;
}

NodeState pickup(Game& game) {
  return game.node("Level_ghost.png");
}

NodeState marker(Game& game) {
  return game.node("Level_use_ghost.png");
}

// The officer who shows the pickup, blinking aside; 0 for none.
int offered_at(Game& game) {
  const NodeState state = pickup(game);
  // The blink switches visibility, so scale tells whether the pickup is out at all.
  if (state.scale.x == 0) return 0;
  for (int k = 1; k <= game.officer_count(); ++k) {
    // Value() only asks whether the matcher fits; a mismatch is no test failure, and the search
    // goes on.
    if (testing::Value(state.position, IsAt(game.officer(k).position))) return k;
  }
  // Out, but beside no officer; this equals no expected number, so a comparison with one fails.
  return -1;
}

Vec2 stand_point(Game& game, int k) {
  // The prisoner stands to the right of officer 1 and to the left of the others.
  return game.officer(k).position + Vec2{k == 1 ? 50.f : -50.f, 0};
}

void pause_and_resume(Game& game) {
  game.tap("Level_pause.png");
  game.tap("resume.png");
}

TEST(Ghost, ShieldsAtEveryOfficer) {
  for (const int level : {5, 6, 7}) {
    for (int k = 1; k <= officers_in(level); ++k) {
      SCOPED_TRACE(trace(level, k));
      Game game(offering(level, {k}));
      const double sweep = sweep_time(level);
      EXPECT_EQ(offered_at(game.at(sweep - 1.5)), k);
      game.hold_officer(k);
      game.at(sweep + 0.7);
      // Shows that a sweep did come, so that surviving it means something.
      EXPECT_THAT(game.times_of(sweep_sound), testing::Contains(about(sweep)));
      EXPECT_THAT(game.prisoner().position, IsAt(stand_point(game, k)));
      EXPECT_FALSE(game.is_lost());
    }
  }
}

TEST(Ghost, ShieldsBeforeTheMarkerShows) {
  for (const bool ghost : {true, false}) {
    // With the pickup at officer 7 instead, the same touch at officer 2 collects nothing. That run
    // must be lost, which proves that the ghost makes the difference.
    Game game(offering(5, {ghost ? 2 : 7}));
    game.at(8.1).hold_officer(2);
    EXPECT_EQ(marker(game.at(9.05)).scale.x, 0);
    EXPECT_EQ(game.at(9.7).is_lost(), !ghost);
  }
}

TEST(Ghost, EndsFiveSecondsAfterTheTouch) {
  // Officers without a red stage, which would bring the sweep forward.
  const struct {
    int level, k;
    double sweep;
  } cases[] = {{5, 3, 16}, {6, 2, 16}, {7, 2, 12}};
  for (const auto& [level, k, sweep] : cases) {
    // In level 5 with its sweep at 16, a lead of 4.85 means a touch at 11.15 and a ghost until
    // 16.15, which covers the sweep. A lead of 5.15 ends it at 15.85, just too soon.
    for (const double lead : {4.85, 5.15}) {
      SCOPED_TRACE(trace(level, k) + ", lead " + std::to_string(lead));
      Game game(offering(level, {k}));
      game.at(sweep - lead).hold_officer(k);
      EXPECT_EQ(marker(game.wait(4.9)).scale.x, 1);
      EXPECT_EQ(marker(game.wait(0.2)).scale.x, 0);
      EXPECT_EQ(game.at(sweep + 0.7).is_lost(), lead > 5);
    }
  }
}

TEST(Ghost, OutlastsALiftedFingerExceptInLevel7) {
  for (const int level : {5, 6, 7}) {
    SCOPED_TRACE(level);
    Game game(offering(level, {2}));
    game.at(sweep_time(level) - 1.8).hold_officer(2);
    game.wait(0.2).lift();
    // The prisoner is out at officer 4 when the sweep comes, so only a ghost that survived the
    // lift can save him.
    game.wait(0.2).hold_officer(4);
    game.at(sweep_time(level) + 0.7);
    EXPECT_EQ(game.is_lost(), level == 7);
    EXPECT_THAT(marker(game).position, IsAt(level == 7 ? home : stand_point(game, 4)));
    EXPECT_EQ(marker(game).scale.x, 1);
  }
}

TEST(GhostMarker, FollowsToOfficerSixAndRunsHomeAhead) {
  for (const int level : {5, 6, 7}) {
    SCOPED_TRACE(level);
    Game game(offering(level, {2}), harmless);
    game.at(placement_period(level) + 0.5).hold_officer(2);
    const Vec2 from = stand_point(game, 2);
    const Vec2 to = stand_point(game, 6);
    EXPECT_THAT(marker(game).position, IsAt(from));

    // A second finger, since lifting the first would end level 7's ghost.
    game.wait(1.5).hold_officer(6, 1);
    // Halfway after 0.65 s and there by 1.35 s: the marker moves over gradually instead of
    // jumping.
    EXPECT_NEAR(marker(game.wait(0.65)).position.x, (from.x + to.x) / 2, 12);
    EXPECT_THAT(marker(game.wait(0.7)).position, IsAt(to));

    // The first finger is still down at officer 2, yet the marker goes home. This run is much
    // quicker, with about half of it done in 0.2 s.
    game.lift(1);
    EXPECT_NEAR(marker(game.wait(0.2)).position.x, (to.x + home.x) / 2, 30);
    EXPECT_THAT(marker(game.wait(0.25)).position, IsAt(home));
  }
}

TEST(GhostMarker, StaysHomeAfterAShortTap) {
  Game game(offering(5, {4}));
  game.at(5.5).hold_officer(4);
  game.wait(0.1).lift();
  for (int i = 0; i < 3; ++i) EXPECT_THAT(marker(game.wait(0.5)).position, IsAt(home));
}

TEST(GhostPickup, IsPlacedByTheLevelsPeriodAndDraw) {
  for (const int level : {5, 6, 7}) {
    SCOPED_TRACE(level);
    // The draw is taken modulo the number of officers, plus one. 7 gives 7 % 7 + 1 = 1 with seven
    // officers and 7 % 8 + 1 = 8 with eight. 0xFFFFFFFB, read as unsigned, gives 7 and 4; the high
    // value would show up a signed remainder.
    Game game({.level = level, .random = {7, 0xFFFFFFFB}});
    const double period = placement_period(level);
    EXPECT_EQ(offered_at(game.at(period - 0.1)), 0);
    EXPECT_EQ(offered_at(game.at(period + 0.1)), level == 5 ? 1 : 8);
    for (int quarter = 0; quarter < 6; ++quarter) {
      // Samples sit inside the quarter-second phases, not on their edges: shown at 0.15 s, hidden
      // at 0.40 s, and so on.
      EXPECT_EQ(pickup(game.at(period + 0.15 + quarter * 0.25)).visible, quarter % 2 == 0);
    }
    EXPECT_EQ(offered_at(game.at(2 * period - 0.1)), level == 5 ? 1 : 8);
    EXPECT_EQ(offered_at(game.at(2 * period + 0.1)), level == 5 ? 7 : 4);
  }
}

TEST(GhostPickup, IsNotCollectedByStandingThere) {
  Game game(offering(5, {3}));
  // The touch comes a second before the placement at 5, and only a touch after it collects.
  game.at(4).hold_officer(3);
  EXPECT_EQ(offered_at(game.at(8)), 3);
  EXPECT_TRUE(game.at(9.7).is_lost());
}

TEST(GhostPickup, TurnsIntoTheMarkerAndMostOfficersGiveItAgain) {
  for (const int level : {5, 6, 7}) {
    for (int k = 1; k <= officers_in(level); ++k) {
      SCOPED_TRACE(trace(level, k));
      const bool at_once = level == 5 && k == 1;
      // The conditional covers the whole of the rest: officer 2 in level 5, officers 1 and 7 in
      // level 6, and officer 1 in level 7.
      const bool only_once = level == 5 ? k == 2 : k == 1 || (level == 6 && k == 7);
      Game game(offering(level, {k}), harmless);

      game.at(placement_period(level) + 0.5).hold_officer(k);
      EXPECT_EQ(marker(game).scale.x, at_once ? 1 : 0);
      EXPECT_EQ(offered_at(game.wait(0.9)), at_once ? 0 : k);
      EXPECT_EQ(offered_at(game.wait(0.3)), 0);
      EXPECT_EQ(marker(game).scale.x, 1);
      EXPECT_THAT(marker(game).position, IsAt(stand_point(game, k)));
      game.lift();

      // At least 5.5 s after the touch, so the first ghost has run out before the officer is tried
      // again.
      EXPECT_EQ(offered_at(game.at(2 * placement_period(level) + 1)), 0);
      EXPECT_EQ(marker(game).scale.x, 0);
      // No pickup is out now, yet most officers still give a ghost when touched.
      game.hold_officer(k);
      EXPECT_EQ(marker(game.wait(4.9)).scale.x, only_once ? 0 : 1);
      EXPECT_EQ(marker(game.wait(0.2)).scale.x, 0);
    }
  }
}

TEST(GhostPickup, CollectingAgainShieldsButDoesNotProlongARunningGhost) {
  // A touch at 5.5 has run out by 10.5, so the one at 13 starts a new ghost that covers the sweep
  // at 16. A touch at 10.5 lasts until 15.5; the one at 13 falls within it and adds nothing, so
  // the sweep catches him.
  for (const auto& [first_touch, lost] : {std::pair{5.5, false}, {10.5, true}}) {
    SCOPED_TRACE(first_touch);
    Game game(offering(5, {3}));
    game.at(first_touch).hold_officer(3);
    game.wait(0.2).lift();
    game.at(13).hold_officer(3);
    EXPECT_EQ(game.at(16.7).is_lost(), lost);
  }
}

TEST(GhostPickup, MovesEverySecondAfterAResumeExceptInLevel5) {
  for (const int level : {5, 6, 7}) {
    SCOPED_TRACE(level);
    const bool hurried = level != 5;
    Game game(offering(level, {2, 3, 4, 5}), harmless);
    const double start = placement_period(level);
    pause_and_resume(game.at(start + 0.2));
    EXPECT_EQ(offered_at(game.at(start + 0.9)), 2);
    // The second is counted from the last placement and not from the resume: the pickup has moved
    // within 0.9 s of the pause.
    EXPECT_EQ(offered_at(game.at(start + 1.1)), hurried ? 3 : 2);
    EXPECT_EQ(offered_at(game.at(start + 2.1)), hurried ? 4 : 2);

    // Collecting ends the placements, until the next resume.
    game.hold_officer(offered_at(game));
    game.wait(0.2).lift();
    EXPECT_EQ(offered_at(game.wait(6)), 0);
    pause_and_resume(game);
    EXPECT_EQ(offered_at(game.wait(0.9)), 0);
    // With the placements ended, the second does count from the resume.
    EXPECT_EQ(offered_at(game.wait(0.2)), hurried ? 5 : 0);
    EXPECT_EQ(offered_at(game.wait(5)) != 0, hurried);
  }
}

TEST(GhostPickup, MovesOnAfterAGameOverExceptInLevel5) {
  for (const int level : {5, 6, 7}) {
    SCOPED_TRACE(level);
    Game game(offering(level, {4, 5}));
    // Held before any placement and away from the pickup's officers, so no ghost prevents the
    // loss.
    game.at(4).hold_officer(2);
    ASSERT_TRUE(game.at(9.7).is_lost());
    // In level 6 both placements, at 10 and 20, come after the loss; in level 5 the first, at 5,
    // comes before it and the second is not made.
    EXPECT_EQ(offered_at(game.at(2 * placement_period(level) + 0.1)), level == 5 ? 4 : 5);
  }
}

TEST(GhostHomeSweep, TurnsBackFromTheOfficerInLevels5And6) {
  for (const auto& [level, line] : {std::pair{5, 90}, {6, 85}}) {
    SCOPED_TRACE(level);
    Game game(offering(level, {1}));
    const double sweep = sweep_time(level);
    game.at(sweep - 1.5).hold_officer(1);
    game.at(sweep + 0.2).lift();
    game.at(sweep + 7.1);
    EXPECT_EQ(game.line().rotation, line);
    EXPECT_EQ(game.beam().rotation, 0);
    EXPECT_EQ(game.beam().scale.x, 1);
    EXPECT_NEAR(game.at(sweep + 8.5).beam().scale.x, 0.5, 0.07);
    EXPECT_FALSE(game.is_lost());
  }
}

TEST(GhostHomeSweep, CatchesALateRunnerDespiteTheGhostInLevels5And6) {
  for (const int level : {5, 6}) {
    SCOPED_TRACE(level);
    Game game(offering(level, {3}));
    const double sweep = sweep_time(level);
    game.at(sweep - 1.5).hold_officer(3);
    // Lifted 0.02 s before the sweep, he is still on his way home when it starts. The ghost, 1.5 s
    // old, would otherwise have shielded him.
    game.at(sweep - 0.02).lift();
    EXPECT_TRUE(game.at(sweep + 0.7).is_lost());
    EXPECT_THAT(game.times_of("log +++++++++++++++++++++"), ElementsAre(about(sweep)));
  }
}

TEST(GhostHomeSweep, IgnoresALateRunnerInLevel7) {
  Game game(offering(7, {1}));
  // The pickup is at officer 1, so no ghost is collected here: level 7 spares the late runner
  // without one.
  game.at(5.5).hold_officer(2);
  game.at(6.98).lift();
  EXPECT_NEAR(game.at(7.5).beam().scale.x, 0.5, 0.07);
  EXPECT_EQ(game.line().rotation, -100);
  EXPECT_FALSE(game.at(7.7).is_lost());
}

TEST(GhostHomeSweep, ReachesLevel7sJailDoorAfterASteepSweep) {
  const struct {
    int k;
    float beam, line;
    bool lost;
  } cases[] = {{1, -70, 0, true}, {3, -30, 30, true}, {7, 10, 80, false}, {5, 20, 90, false}};
  for (const auto& [k, beam, line, lost] : cases) {
    SCOPED_TRACE(k);
    Game game(offering(7, {k}));
    game.at(5.5).hold_officer(k);
    // Lifting ends level 7's ghost, so nothing shields him from the sweep at 14.
    game.at(7.2).lift();
    EXPECT_FALSE(game.at(13.9).is_lost());
    EXPECT_EQ(game.at(14.7).is_lost(), lost);
    EXPECT_EQ(game.beam().rotation, beam);
    EXPECT_EQ(game.line().rotation, line);
    const auto catches = game.times_of("log +++++++++GAME OVER++++++++");
    // The log must hold exactly one catch, at the sweep's start, or none at all.
    if (lost) {
      EXPECT_THAT(catches, ElementsAre(about(14)));
    } else {
      EXPECT_THAT(catches, IsEmpty());
    }
  }
}

}  // namespace
}  // namespace tests
