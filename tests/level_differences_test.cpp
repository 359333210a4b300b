// The small ways in which the first four levels differ, though they share one mechanism.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "support/game.h"

namespace tests {
namespace {

using testing::Contains;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pointwise;

using Events = std::vector<std::string>;
using Times = std::vector<double>;

constexpr char stop[] = "stop-effects";
constexpr char click[] = "effect Button.mp3 once";
constexpr char stealing_once[] = "effect Key taking.mp3 once";
constexpr char stealing_loop[] = "effect Key taking.mp3 loop";
constexpr char sweep[] = "effect Police watching.mp3 once";
constexpr char victory[] = "effect Level complete.mp3 once";

constexpr char pause_button[] = "Level_pause.png";
constexpr char resume_button[] = "resume.png";

// Events recorded before the call are thrown away first, so the result holds just what happens
// between now and the given moment. That moment is a time on the game's clock, not a length of
// waiting.
Events events_until(Game& game, double seconds) {
  game.take_events();
  return game.at(seconds).take_events();
}

Events events_of_tap(Game& game, const std::string& image) {
  game.take_events();
  game.tap(image);
  return game.take_events();
}

bool warns(Game& game) {
  return game.node("Level_Exclamation.png").opacity > 0;
}

// When the warning mark lights up next; the end of the countdown if it never does.
double next_warning(Game& game) {
  while (warns(game) && game.now() < 50) game.wait(0.05);
  while (!warns(game) && game.now() < 50) game.wait(0.05);
  // The first loop lets a mark that is already lit go dark, so a second call finds the next
  // warning and not the same one again. The answer can be a step of 0.05 s late, which the
  // tolerance of about() covers.
  return game.now();
}

// A braced list evaluates its elements from left to right, so the earlier warning surely comes
// first. As arguments of an ordinary function call the two could run in either order.
Times next_two_warnings(Game& game) {
  return {next_warning(game), next_warning(game)};
}

// With one argument DoubleNear() matches pairs, which is what Pointwise() feeds it. The lists must
// also be equally long.
auto about(const Times& times) {
  return Pointwise(DoubleNear(0.12), times);
}

float bar(Game& game, const std::string& colour) {
  return game.node("Level_" + colour + ".png").percentage;
}

// Compares two pictures of officer 2 taken 0.8 s apart, so asking moves the clock on by that much.
// Callers must allow for this in the times they use afterwards.
bool officers_move(Game& game) {
  const std::string frame = game.officer(2).image;
  return game.wait(0.8).officer(2).image != frame;
}

class EarlyLevel : public testing::TestWithParam<int> {
 protected:
  int level() const { return GetParam(); }
  // Seconds from the start to the first warning, by level; the sweep itself follows two seconds
  // later. at() throws if the suite is widened past level 4 without a new entry here.
  double first_warning() const { return Times{10, 6, 6, 7}.at(level() - 1); }
};

// Range() leaves out its end, so this runs levels 1 to 4.
INSTANTIATE_TEST_SUITE_P(OneToFour, EarlyLevel, testing::Range(1, 5),
                         testing::PrintToStringParamName());

TEST_P(EarlyLevel, OnlyInLevel1TheArrivalIsSilent) {
  Game game({.level = level()}, harmless);
  game.at(1.5).hold_officer(2);
  // The walk takes a second, so the arrival at 2.5 s falls between the touch and the end of the
  // window. The parentheses keep the macro from splitting its arguments at the commas inside the
  // braces; a list of one element needs none.
  EXPECT_EQ(events_until(game, 3),
            level() == 1 ? Events{stealing_loop} : (Events{stop, stealing_once, stealing_loop}));
}

TEST_P(EarlyLevel, OnlyInLevel1TheSweepLetsOtherSoundsPlayOn) {
  Game game({.level = level()}, harmless);
  game.at(first_warning());
  EXPECT_EQ(events_until(game, first_warning() + 3),
            level() == 1 ? Events{sweep} : (Events{stop, sweep}));
}

TEST_P(EarlyLevel, OnlyInLevel1ThePauseCutsItsClickAndTheSoundToggleClicks) {
  const bool first = level() == 1;
  Game game({.level = level()}, harmless);
  game.at(2);
  EXPECT_EQ(events_of_tap(game, pause_button),
            first ? (Events{stop, click, stop}) : (Events{stop, click}));
  EXPECT_EQ(
      events_of_tap(game, "Layer-27_0001_sound.png"),
      first ? (Events{stop, click, stop, "music-volume 0"}) : (Events{stop, "music-volume 0"}));

  // The sound is off by now, so no click is expected from the pause button in any of these levels,
  // and in level 1 just its stop remains. Turning the sound on again brings the click back, in the
  // same order for all four.
  game.at(3);
  EXPECT_EQ(events_of_tap(game, pause_button), first ? Events{stop} : Events{});
  EXPECT_THAT(events_of_tap(game, "Layer-27_0005_mute.png"),
              ElementsAre("music-volume 1", stop, click));
}

TEST_P(EarlyLevel, OnlyInLevel1TheSaveComesBeforeTheVictorySoundAndAWinIsOneSave) {
  platform::MemoryStore store = store_after(level() - 1);
  Game game({.level = level()}, {.store = &store, .harmless_sweeps = true});
  // This officer has all the keys that the level needs.
  game.at(1.5).hold_officer(level() == 4 ? 6 : 1);
  Events events = events_until(game, 12);
  ASSERT_TRUE(game.is_won());

  // Keeps the victory sound and the writes to the store and drops the rest, so that the comparison
  // below is about their order alone.
  std::erase_if(events, [](const std::string& event) {
    return event != victory && !event.starts_with("store") && event != "flush";
  });
  // For level 2 this becomes the victory sound, Get_Level 2, Get_Current_Level 3 and one flush;
  // for level 1 the sound moves to the end. A second save would show up as extra entries and fail
  // the comparison.
  Events expected{"store Get_Level " + std::to_string(level()),
                  "store Get_Current_Level " + std::to_string(level() + 1), "flush"};
  expected.insert(level() == 1 ? expected.end() : expected.begin(), victory);
  EXPECT_EQ(events, expected);
}

TEST_P(EarlyLevel, WarnsAtItsOwnPeriodFromTheStart) {
  Game game({.level = level()}, harmless);
  EXPECT_THAT(next_two_warnings(game), about({first_warning(), 2 * first_warning()}));
}

// The officer is reached at 2.5 s, so the lift at 3 s ends a theft that had really begun. The new
// period is still counted from the start of the level: counting from the lift would give 10 and 17
// s instead of 7 and 14.
TEST_P(EarlyLevel, WarnsEverySevenSecondsAfterATheftButForLevel1) {
  Game game({.level = level()}, harmless);
  game.at(1.5).hold_officer(2);
  game.at(3).lift();
  EXPECT_THAT(next_two_warnings(game), about(level() == 1 ? Times{10, 20} : Times{7, 14}));
}

TEST_P(EarlyLevel, WarnsEveryTenSecondsFromTheResume) {
  Game game({.level = level()}, harmless);
  // Undisturbed, the first sweep would come between 8 and 12 s, depending on the level. Resuming
  // at 13 s therefore also shows that the pause held it back, and the next warnings are due at 13
  // + 10 and 13 + 20 s.
  game.at(2).tap(pause_button);
  game.at(13).tap(resume_button);
  EXPECT_THAT(game.times_of(sweep), IsEmpty());
  EXPECT_THAT(next_two_warnings(game), about({23, 33}));
}

TEST_P(EarlyLevel, OnlyInLevel3ThePauseStopsTheStageForGood) {
  Game game({.level = level()}, harmless);
  game.at(1.5).hold_officer(2);
  // This finger stays down, since lifting any would end the theft.
  game.at(3.05).press(game.node(pause_button).position, 1);
  // The bar gains 5 points every tenth of a second from the arrival at 2.5 s, so five ticks make
  // 25 by 3.05 s. The odd 0.05 s puts the reading between two ticks, where a frame more or less
  // changes nothing.
  ASSERT_EQ(bar(game, "green"), 25);
  EXPECT_EQ(bar(game.at(3.55), "green"), level() == 3 ? 25 : 50);
  game.tap(resume_button);
  EXPECT_EQ(bar(game.at(4.05), "green"), level() == 3 ? 25 : 75);
}

TEST_P(EarlyLevel, OnlyInLevel2TheOfficersMoveOnAfterTheGameOver) {
  Game game({.level = level()}, harmless);
  // Shows that the officers do move while play goes on; without it, standing still after the game
  // over would prove nothing.
  EXPECT_TRUE(officers_move(game.at(2)));
  ASSERT_TRUE(game.at(50.5).is_lost());
  EXPECT_EQ(officers_move(game), level() == 2);
}

TEST_P(EarlyLevel, OnlyInLevel1TheLastBarShowsUntilTheFirstTick) {
  Game game({.level = level()}, harmless);
  game.at(1.5).hold_officer(2);
  // Twelve ticks, from 2.6 to 3.7 s, leave the bar at 60. The second walk ends at 6 s and its
  // first tick is at 6.1 s, so the two readings lie on either side of that tick.
  game.at(3.75).lift();
  game.at(5).hold_officer(2);
  EXPECT_EQ(bar(game.at(6.05), "green"), level() == 1 ? 60 : 0);
  EXPECT_EQ(bar(game.at(6.15), "green"), 5);
}

TEST_P(EarlyLevel, OnlyFromLevel3OnEveryFullBarEmptiesAtOnce) {
  Game game({.level = level()}, harmless);
  // The first bar of this officer does not end his stage.
  game.at(1.5).hold_officer(level() == 2 ? 2 : 1);
  // The bar fills at 4.5 s: a second to walk and twenty ticks of 5. Where it still shows 100, the
  // next tick starts the new bar at 5, just as it does in the levels that emptied it at once.
  EXPECT_EQ(bar(game.at(4.55), "green"), level() >= 3 ? 0 : 100);
  EXPECT_EQ(bar(game.at(4.65), "green"), 5);
}

TEST(LevelDifferences, FromLevel5OnTheScaleIsLoggedFirstAndOfficerTouchesAreLogged) {
  // The view is twice as wide and half as high as the design of 1024 by 768, so width and height
  // have different factors and a mix-up of the two would be seen.
  const Events size{"log Width=2048.000000", "log Height=384.000000"};
  const Events scale{"log scaleFactorx==2.000000", "log scaleFactory==0.500000"};
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE(level);
    Game game({.level = level, .view_size = {2048, 384}});
    const Events events = game.at(1.5).take_events();
    Events expected = size;
    expected.insert(level < 5 ? expected.end() : expected.begin(), scale.begin(), scale.end());
    ASSERT_GE(events.size(), expected.size());
    // Just the last four lines are compared, whatever was logged before them. The size check above
    // keeps end() - 4 inside the list.
    EXPECT_EQ(Events(events.end() - 4, events.end()), expected);

    game.hold_officer(2);
    EXPECT_EQ(game.take_events(), level < 5 ? Events{} : Events{"log Character2"});
  }
}

TEST(LevelDifferences, ARedStartHastensTheWarningUntilTheFingerIsLifted) {
  // The seven seconds count from the last of the hasty warnings, which shows their period.
  const struct {
    int level, officer;
    // In level 2 the warnings come at 6, 6.7 and 7.4 s, and the lift at 7.7 s is ahead of the one
    // due at 8.1. Seven seconds on from 7.4 gives 14.4 and 21.4 s.
    double lift, last_hasty_warning;
  } cases[] = {{2, 3, 7.7, 6 + 2 * 0.7}, {3, 5, 6.2, 4.5 + 1}, {4, 2, 8.2, 6.5 + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Game game({.level = c.level}, harmless);
    game.at(1.5).hold_officer(c.officer);
    game.at(c.lift).lift();
    EXPECT_THAT(next_two_warnings(game),
                about({c.last_hasty_warning + 7, c.last_hasty_warning + 14}));
  }
}

TEST(LevelDifferences, HastyWarningsLeaveTheMarkDarkOnlyFromAnEndOfBlinkingToTheNextWarning) {
  // A warning does not put off the end of the blinking that is pending: at warnings 0.7 s apart
  // the mark is dark 0.4 s in every 1.4 s, until level 2's red bar wins it at 8.5 s. At warnings a
  // second apart, each end of blinking falls due with a warning, also on a display a little faster
  // than 60 Hz, and the mark stays lit.
  struct Span {
    // Includes its start but not its end, in seconds of game time. A dark span may reach past the
    // watched one, as 8.4 to 8.8 does, and then just its start is checked.
    double from, to;
  };
  const struct {
    int level, officer;
    Span watched;
    std::vector<Span> dark;
    double frame = 1.0 / 60;
  } cases[] = {
      {2, 3, {6.1, 8.5}, {{7, 7.4}, {8.4, 8.8}}},
      {3, 5, {4.6, 7.5}, {}},
      {4, 2, {6.6, 9.5}, {}},
      {4, 2, {6.6, 9.5}, {}, 1 / 60.06},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", frames of " << c.frame << " s");
    Game game({.level = c.level}, harmless);
    game.at(1.5).hold_officer(c.officer);
    for (double t = game.now(); t < c.watched.to;) {
      // Moves the engine itself by one frame, since the test depends on the exact frame length.
      // Rounding to whole nanoseconds makes 1/60 s into 16,666,667.
      game.engine().advance(std::chrono::nanoseconds(std::llround(c.frame * 1e9)));
      t += c.frame;
      // The mark may change a frame early or late, so frames less than one frame length from an
      // edge are not judged.
      const auto near = [&](double edge) { return std::abs(t - edge) < c.frame; };
      if (t < c.watched.from ||
          std::ranges::any_of(c.dark, [&](Span s) { return near(s.from) || near(s.to); })) {
        continue;
      }
      const bool dark =
          std::ranges::any_of(c.dark, [&](Span s) { return s.from <= t && t < s.to; });
      // Stops the whole test at the first wrong frame, which would otherwise be followed by a
      // failure for many of the frames after it.
      ASSERT_EQ(warns(game), !dark) << t;
    }
  }
}

TEST(LevelDifferences, EachSweepSetsItsAnglesAndSomeLeaveTheLineAtANewLength) {
  constexpr int home = 0;
  // What the beam and the line must show while the prisoner is at one place, home being the door,
  // where no officer is held.
  struct Sweep {
    int place;
    float beam, line, length;
  };
  // The sweeps of a run share one game and their order matters, because a length can outlast its
  // sweep. In level 2 the door shows 1.5 at first but 2.5 after officer 5; in level 3 officer 1
  // shows 2 at first but 3 after officer 4.
  const struct {
    int level;
    std::vector<Sweep> sweeps;
  } runs[] = {
      {1, {{1, -45, 30, 1.5}, {home, 0, 70, 1.5}, {2, -30, 50, 1.5}, {3, 0, 70, 1.5}}},
      {2, {{home, 0, 70, 1.5}, {1, -45, 30, 1}, {4, 0, 70, 2.5}, {2, -30, 50, 1}}},
      {2, {{5, 20, 90, 2.5}, {home, 0, 70, 2.5}, {3, 10, 80, 1}}},
      {3, {{1, -45, 30, 2}, {2, -30, 50, 2}, {3, -10, 70, 2}, {5, -9, 60, 2}}},
      {3, {{4, 20, 90, 3}, {home, 0, 80, 3}, {1, -45, 30, 3}}},
      {4, {{1, -55, 10, 2}, {2, -30, 50, 2}, {3, 15, 90, 2}, {4, -9, 60, 2}, {5, 10, 80, 2}}},
      {4, {{6, 20, 90, 3}, {home, 0, 80, 3}, {1, -55, 10, 3}}},
  };
  for (const auto& run : runs) {
    Game game({.level = run.level, .view_size = {512, 1536}}, harmless);
    for (const Sweep& expected : run.sweeps) {
      SCOPED_TRACE(testing::Message() << "level " << run.level << ", place " << expected.place);
      // The officer is touched half a second before the sweep, and the angles are read 0.2 s after
      // it.
      game.at(next_warning(game) + 1.5);
      if (expected.place != home) game.hold_officer(expected.place);
      game.wait(0.7);
      EXPECT_EQ(game.beam().rotation, expected.beam);
      EXPECT_EQ(game.line().rotation, expected.line);
      // The view is half as wide and twice as high as the design, hence 0.5 across and twice the
      // length along the line.
      EXPECT_EQ(game.line().scale, (Vec2{0.5f, 2 * expected.length}));
      if (expected.place != home) game.lift();
    }
  }
}

TEST(LevelDifferences, OnlyInLevel3ACatchStopsAnOrangeStageBeforeTheGameOver) {
  const struct {
    int level, officer;
    double sweep;
    bool fills_on;
  } cases[] = {{2, 3, 8, true}, {3, 2, 8, false}, {4, 2, 9, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Game game({.level = c.level});
    // A second to walk, two for the green bar, and the sweep comes halfway through the orange.
    game.at(c.sweep - 4).hold_officer(c.officer);
    // Ten ticks of 5 give 50 here, and the margin allows for one tick. The bar can thus grow
    // visibly in the next 0.3 s without filling up, while the game over comes half a second after
    // the sweep.
    const float at_catch = bar(game.at(c.sweep + 0.05), "orange");
    ASSERT_NEAR(at_catch, 50, 5);
    EXPECT_EQ(bar(game.wait(0.3), "orange") > at_catch, c.fills_on);

    ASSERT_TRUE(game.wait(0.3).is_lost());
    const float at_game_over = bar(game, "orange");
    EXPECT_EQ(bar(game.wait(0.3), "orange"), at_game_over);
  }
}

TEST(LevelDifferences, AFullBarSilencesTheTheftOnlyAtOfficer2OfLevels1And2) {
  const struct {
    int level, officer;
    // The moment a bar fills: 4.5 s for the first, and 6.5 s for the second, two seconds later.
    // The two rows for officer 2 of level 2 show that his first bar does not stop the sound but
    // his second does.
    double full_bar;
    bool silences;
  } cases[] = {{1, 1, 4.5, false}, {1, 2, 4.5, true},  {1, 3, 4.5, false}, {2, 2, 4.5, false},
               {2, 2, 6.5, true},  {2, 4, 6.5, false}, {3, 2, 4.5, false}, {4, 2, 4.5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", officer " << c.officer);
    Game game({.level = c.level}, harmless);
    game.at(1.5).hold_officer(c.officer);
    const float keys = game.at(c.full_bar - 0.5).key_meter();
    EXPECT_THAT(events_until(game, c.full_bar + 0.5), Contains(stop).Times(c.silences ? 1 : 0));
    // The meter must have risen, or the missing stop could simply mean that no bar was filled.
    EXPECT_GT(game.key_meter(), keys);
  }
}

TEST(LevelDifferences, OfTwoHeldOfficersLevel1GoesByTheLowerAndTheOthersByTheLater) {
  const struct {
    int level;
    Vec2 bar_point;
    float beam;
    double sweep;
  } cases[] = {{1, {464, 693}, -30, 12}, {2, {432, 446}, 10, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Game game({.level = c.level}, harmless);
    game.at(c.sweep - 2).hold_officer(2);
    game.wait(0.5).hold_officer(3, 1);
    game.at(c.sweep + 0.2);
    // The prisoner walks to officer 3 in both levels, so his place cannot tell them apart. The bar
    // and the beam do: -30 is officer 2's angle in level 1, and 10 is officer 3's in level 2.
    EXPECT_NEAR(game.prisoner().position.x, game.officer(3).position.x - 50, 0.01);
    EXPECT_EQ(game.node("Level_back.png").position, c.bar_point);
    EXPECT_EQ(game.beam().rotation, c.beam);
  }
}

TEST(LevelDifferences, Level1RefusesOfficer1AgainUntilAFingerIsLifted) {
  Game game({.level = 1}, harmless);
  game.at(1.5).hold_officer(1);
  game.at(1.7).hold_officer(3, 1);
  game.at(1.9).hold_officer(1, 2);
  // Officer 3 is at x = 510 and the prisoner stops 50 short of him, so the second touch on officer
  // 1 has not turned him back.
  EXPECT_NEAR(game.at(3).prisoner().position.x, 510 - 50, 0.01);

  // One lift forgets them all.
  for (const int finger : {0, 1, 2}) game.lift(finger);
  game.at(4).hold_officer(3);
  EXPECT_EQ(game.at(5.2).node("Level_back.png").position, (Vec2{620, 578}));
  game.hold_officer(1, 1);
  EXPECT_NEAR(game.at(6.4).prisoner().position.x, 110 + 50, 0.01);
}

}  // namespace
}  // namespace tests
