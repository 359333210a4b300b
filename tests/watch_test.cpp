/*
 * Drives a scripted `Game` on a simulated clock and checks where the watch shows up, who gives it
 * and how long it holds the countdown. Fixed `random` draws make the jumps predictable, and `at`
 * goes to an absolute second while `wait` adds to the current one, so calls must run in time
 * order. The expected values rest on a countdown that loses one each second from 100, so 95 is
 * what remains after the fifth.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/game.h"

namespace tests {
namespace {

constexpr char watch_image[] = "Level_watch(time_freez).png";
constexpr Vec2 full_size{1, 1};
// Absence is read from the scale, because blinking switches `visible` while the watch is still
// there.
constexpr Vec2 gone{0, 0};

NodeState watch(Game& game) {
  return game.node(watch_image);
}

void tap_officer(Game& game, int k) {
  game.hold_officer(k);
  game.lift();
}

// The countdown stands at `held` until `seconds`, and takes its next step then.
void expect_next_step(Game& game, double seconds, float held) {
  // Checking on both sides of the step catches a hold that ends early as well as one that ends
  // late.
  EXPECT_EQ(game.at(seconds - 0.1).time_left(), held) << "just before " << seconds;
  EXPECT_EQ(game.at(seconds + 0.1).time_left(), held - 1) << "just after " << seconds;
}

TEST(Watch, JumpsToARandomOfficerEveryFiveSeconds) {
  // A draw picks an officer by remainder: 10 gives index 2 among eight but 1 among nine, and
  // 0xFFFFFFFF gives 7 and 3.
  const std::vector<std::uint32_t> draws{0, 7, 8, 10, 0xFFFFFFFF};
  const std::vector<Vec2> among_eight{{44, 558}, {770, 362}, {44, 558}, {335, 676}, {770, 362}};
  const std::vector<Vec2> among_nine{{55, 555}, {850, 512}, {954, 364}, {332, 675}, {441, 376}};

  for (const int level : {8, 9, 10}) {
    SCOPED_TRACE(level);
    Game game({.level = level, .random = draws}, harmless);
    EXPECT_EQ(watch(game.at(4.9)).scale, gone);
    for (const Vec2 point : level == 8 ? among_eight : among_nine) {
      EXPECT_EQ(watch(game.wait(0.2)).position, point);
      EXPECT_EQ(watch(game).scale, full_size);
      EXPECT_EQ(watch(game.wait(4.8)).position, point);
    }
  }
}

TEST(Watch, FollowsAStretchedViewAndBlinks) {
  Game game({.level = 9, .random = {1}, .view_size = {2048, 384}});
  // Draw 1 among nine is {332, 675}; the view doubles x and halves y, hence {664, 337.5}.
  EXPECT_EQ(watch(game.at(5.1)).position, (Vec2{664, 337.5}));
  EXPECT_EQ(watch(game).scale, (Vec2{2, 0.5}));

  std::vector<bool> seen;
  for (const double time : {5.12, 5.37, 5.62, 5.87, 6.12})
    seen.push_back(watch(game.at(time)).visible);
  EXPECT_THAT(seen, testing::ElementsAre(true, false, true, false, true));
}

TEST(Watch, HoldsTheCountdownFromTheTouchUntilSixSecondsAfterIt) {
  for (const int level : {8, 9, 10}) {
    for (const bool lifted_at_once : {false, true}) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", lifted " << lifted_at_once);
      Game game({.level = level, .random = {0, 3}}, harmless);
      game.at(5.5).hold_officer(1);
      if (lifted_at_once) game.lift();

      EXPECT_EQ(watch(game.at(6.4)).scale, full_size);
      EXPECT_EQ(watch(game.at(6.7)).scale, gone);
      expect_next_step(game, 11.5, 95);
      // Steps stay one second apart counted from the end of the hold, so they now fall on half
      // seconds.
      expect_next_step(game, 12.5, 94);
      EXPECT_EQ(watch(game.at(21)).scale, gone) << "no new watch is placed";
    }
  }
}

TEST(Watch, OnlyTheOfficerWhoHasItNowGivesIt) {
  // Draws count from 0 and officers from 1, so draw 1 puts the watch on officer 2.
  Game game({.level = 8, .random = {1, 4}}, harmless);
  tap_officer(game.at(3.5), 2);   // not yet
  tap_officer(game.at(5.5), 3);   // his neighbour
  tap_officer(game.at(10.5), 2);  // no longer
  // 100 - 11 = 89: not one of the three taps held the countdown.
  expect_next_step(game, 12, 89);
  EXPECT_EQ(watch(game).scale, full_size);
}

TEST(Watch, ItsOfficerGivesItAgainButARunningOneIsNotProlonged) {
  Game game({.level = 9, .random = {2, 5}}, harmless);
  tap_officer(game.at(5.5), 3);
  tap_officer(game.at(8), 3);
  // Had the tap at 8 prolonged the hold, this step would come at 14.
  expect_next_step(game, 11.5, 95);

  tap_officer(game.at(12), 3);
  expect_next_step(game, 18, 94);
}

TEST(Watch, DoesNotRunOutBehindThePauseOverlay) {
  Game game({.level = 10, .random = {1}}, harmless);
  tap_officer(game.at(5.5), 2);
  game.at(7).tap("Level_pause.png");
  EXPECT_EQ(game.at(15).time_left(), 95);

  game.tap("resume.png");
  // The step comes one second after the resume at 15, although the hold would have ended at 11.5.
  expect_next_step(game, 16, 95);
}

TEST(Watch, AnEarlyResumeEndsItAndTheNextOneLastsInFull) {
  Game game({.level = 8, .random = {1}}, harmless);
  tap_officer(game.at(5.5), 2);
  game.at(7).tap("Level_pause.png");
  game.at(7.2).tap("resume.png");
  expect_next_step(game, 8.2, 95);

  tap_officer(game.at(8.5), 2);
  // An end left over from the first hold would fall at 11.5 and lower the 94 too soon.
  expect_next_step(game, 14.5, 94);
}

TEST(Watch, DoesNotRunOutBehindTheCompleteOverlay) {
  Game game({.level = 8, .random = {1}}, harmless);
  game.at(1.5).hold_officer(2);
  ASSERT_EQ(game.at(21).key_meter(), 90);
  game.lift();
  game.at(21.5).hold_officer(2);

  ASSERT_TRUE(game.at(26).is_won());
  // The touch at 21.5 holds 100 - 21 = 79, and the win comes before that hold would end at 27.5.
  EXPECT_EQ(game.at(32).time_left(), 79);
}

TEST(Watch, GivesNoCoverAndDoesNotRunOutBehindTheGameOverOverlay) {
  Game game({.level = 8, .random = {1}});
  game.at(5.5).hold_officer(2);

  ASSERT_TRUE(game.at(7.7).is_lost());
  EXPECT_EQ(game.at(15).time_left(), 95);
}

TEST(Watch, JumpsEverySecondAfterAResumeEvenIfItWasCollected) {
  for (const bool collected : {false, true}) {
    SCOPED_TRACE(collected);
    Game game({.level = 8, .random = {1, 2, 3, 4}}, harmless);
    if (collected) tap_officer(game.at(5.1), 2);
    game.at(5.2).tap("Level_pause.png");
    game.at(5.3).tap("resume.png");

    EXPECT_EQ(watch(game.at(5.9)).position, (Vec2{257, 479}));
    // Jumps now count from the resume at 5.3, so they fall near 6.3, 7.3 and 8.3.
    EXPECT_EQ(watch(game.at(6.5)).position, (Vec2{335, 676}));
    EXPECT_EQ(watch(game.at(7.5)).position, (Vec2{474, 522}));
    EXPECT_EQ(watch(game.at(8.5)).position, (Vec2{517, 375}));
    EXPECT_EQ(watch(game).scale, full_size);
  }
}

}  // namespace
}  // namespace tests
