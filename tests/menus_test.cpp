/*
 * Follows the player from the launch through the loading and home screens to the level map, and
 * checks what is stored, played, logged and asked for on the way. Tests mostly drive a Game by its
 * clock and by touches, then compare the recorded events in order; take_events() empties the
 * record, so it is called first where earlier events would disturb. What the launch reads is put
 * into a store before the Game is built, while the game's globals are set after that, since the
 * launch has its own say in them. Changing screens needs time for the fade before the new one can
 * be checked.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "app/entry.h"
#include "app/globals.h"
#include "hosts/sdl/sdl_support.h"
#include "levels/common/level_scene.h"
#include "levels/level_list.h"
#include "support/game.h"

namespace tests {
namespace {

using testing::_;
using testing::Contains;
using testing::DoubleEq;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// Loading ends shortly after 10.1 s, and the rest leaves time for the fade to the home screen.
constexpr double home_is_open = 11.5;
constexpr double fade_is_over = 1.1;
constexpr char click[] = "effect Button.mp3 once";

std::string level_line(int level) {
  return "log Get_Level============================================" + std::to_string(level);
}

std::string current_level_line(int level) {
  return "log Current_Level_Int========================================" + std::to_string(level);
}

// For tests about sounds, ads and the store, which should not depend on the log lines in between.
std::vector<std::string> take_events_but_logs(Game& game) {
  std::vector<std::string> events = game.take_events();
  std::erase_if(events, [](const std::string& event) { return event.starts_with("log"); });
  return events;
}

void tap_and_fade(Game& game, const std::string& image) {
  game.tap(image);
  game.wait(fade_is_over);
}

std::string badge(int level) {
  return "Map_" + std::to_string(level) + ".png";
}

// 0 for any other scene.
int running_level(Game& game) {
  int number = 0;
  // Searches the whole tree below the running scene. The cast gives null for any other kind of
  // node, so the number stays 0 if no level is found.
  game.engine().scenes().running_scene()->visit([&](engine::Node& node) {
    if (const auto* level = dynamic_cast<keysneak::LevelScene*>(&node)) number = level->number();
  });
  return number;
}

TEST(Launch, TheFirstOneStoresTheDefaultsAfterSettingUpTheLoadingScreen) {
  Game game;
  EXPECT_THAT(game.take_events(),
              ElementsAre(StartsWith("log"), "log 1024", "store isRunMoreThanOnce true", "flush",
                          "store Get_Level 0", "store Get_Current_Level 1", level_line(0),
                          current_level_line(1), "flush"));
}

TEST(Launch, ALaterOneInStepWritesNothing) {
  // The lowest, a middle and the highest level that still has a next one. The stored current level
  // is then one more than the completed one, so nothing needs mending, though the flush still
  // comes.
  for (const int level : {0, 3, keysneak::level_count() - 1}) {
    platform::MemoryStore store = store_after(level);
    Game game({}, {.store = &store});
    EXPECT_THAT(game.take_events(),
                ElementsAre(_, _, level_line(level), current_level_line(level + 1), "flush"));
  }
}

TEST(Launch, AsksForItsGlAttributesAndMakesAViewIfTheHostGivesNone) {
  platform::MemoryStore store;
  hosts::Recorder recorder(store, [](const hosts::Record&) {});
  hosts::ScriptedRandom random({0});
  hosts::BlindGraphics graphics(hosts::resource_folder());
  // Built by hand so that no view exists beforehand. The engine is declared last and is therefore
  // destroyed first, before the objects it was set up with.
  engine::Engine engine(recorder.services(random));

  EXPECT_THAT(keysneak::prepare_game(engine), testing::FieldsAre(8, 8, 8, 8, 24, 8));
  // Preparing the game shows nothing yet; the view and the first scene appear with run().
  EXPECT_EQ(engine.scenes().running_scene(), nullptr);
  EXPECT_TRUE(engine.run(graphics));
  ASSERT_TRUE(engine.scenes().view());
  EXPECT_EQ(engine.scenes().view()->title, "My Game");
  EXPECT_NE(engine.scenes().running_scene(), nullptr);
}

TEST(Background, StopsTheClockAndNothingElse) {
  Game game;
  game.at(2).take_events();
  game.engine().application().enter_background();
  game.at(30).engine().application().enter_foreground();
  // The bar gains 10 points a second: two seconds before the background and one after it make 30,
  // and the 28 s in between do not count.
  EXPECT_EQ(game.at(31).node("Loadindbar_2.png").percentage, 30);
  EXPECT_THAT(game.take_events(), IsEmpty());
}

TEST(Loading, TakesTenSecondsWhateverIsTouchedWithTheLabelAStepBehind) {
  Game game;
  game.take_events();
  game.press({513, 300});
  game.drag({20, 300});
  game.lift();
  // Just the drag leaves a line, with the place it went to.
  EXPECT_THAT(game.take_events(), ElementsAre("log  20 300"));

  const struct {
    double time;
    float bar;
    const char* label;
  } steps[] = {
      {0.05, 0, "0  %"}, {0.1, 1, "0 %"}, {5, 50, "49 %"}, {10, 100, "99 %"}, {10.1, 100, "99 %"}};
  for (const auto& [time, bar, label] : steps) {
    EXPECT_EQ(game.at(time).node("Loadindbar_2.png").percentage, bar) << time;
    EXPECT_TRUE(game.shows(label)) << time;
  }
  EXPECT_TRUE(game.at(home_is_open).shows("Home_play.png"));
  // One request, a frame after the last step.
  EXPECT_THAT(game.times_of("ad admob-banner"), ElementsAre(DoubleEq(10.1 + 1.0 / 60)));
}

TEST(Loading, TheDotsAppearInTurnAndVanishTogether) {
  Game game;
  // The dots go round in 1.5 s: all three vanish at 1.5 s, and at 2 s the first is back, as it was
  // at 0.5 s.
  const std::pair<double, int> steps[] = {{0.45, 0}, {0.5, 1}, {0.8, 2}, {1, 3},
                                          {1.45, 3}, {1.5, 0}, {2, 1}};
  for (const auto& [time, shown] : steps) {
    // Which dot is lit matters as well as how many: with two shown, dots 0 and 1 must be visible
    // and dot 2 hidden.
    const std::vector<NodeState> dots = game.at(time).all("Loadinddot.png");
    for (int dot = 0; dot < 3; ++dot) EXPECT_EQ(dots.at(dot).visible, dot < shown) << time;
  }
}

TEST(Loading, LeadsToTheLevelAfterTheOneWhoseNextWasPressedOrElseHome) {
  const int last = keysneak::level_count();
  const std::pair<int, int> cases[] = {{1, 2}, {5, 6}, {last - 1, last}, {last, 0}, {-1, 0}};
  for (const auto& [pressed_in, next] : cases) {
    Game game;
    // Set after the launch and read when loading ends. The last level has none after it, so it
    // leads home, as -1 does.
    keysneak::Is_Levevl = pressed_in;
    EXPECT_EQ(running_level(game.at(home_is_open)), next);
    EXPECT_EQ(game.shows("Home_play.png"), next == 0);
  }
}

struct HomeScreen : testing::Test {
  HomeScreen() {
    // Drops the events of the launch, so that a test starts with those of the loading and home
    // screens.
    game.take_events();
    game.at(home_is_open);
  }

  Game game;
};

TEST_F(HomeScreen, EveryVisitAsksForItsAdAndStartsTheMusic) {
  EXPECT_THAT(take_events_but_logs(game),
              ElementsAre("ad admob-banner", "music BG music.mp3", "music-volume 10"));
  tap_and_fade(game, "Home_play.png");
  EXPECT_THAT(take_events_but_logs(game),
              ElementsAre(click, "effects-volume 10", "ad admob-fullscreen"));
  tap_and_fade(game, "level_home.png");
  // On the way back the click comes last, after the home screen's own events; on the way to the
  // map it comes first.
  EXPECT_THAT(take_events_but_logs(game),
              ElementsAre("ad admob-banner", "music BG music.mp3", "music-volume 10", click));
  EXPECT_TRUE(game.shows("Home_sound.png"));
}

TEST_F(HomeScreen, TheSoundSwitchSilencesTheMenusUntilItIsTurnedBackOn) {
  game.take_events();
  game.tap("Home_sound.png");
  EXPECT_THAT(game.take_events(), ElementsAre(click, "music-volume 0", "stop-effects"));

  tap_and_fade(game, "Home_play.png");
  tap_and_fade(game, "level_home.png");
  // No click is expected on either tap, and the home screen opens with the music turned down
  // instead of starting it.
  EXPECT_THAT(take_events_but_logs(game),
              ElementsAre("effects-volume 10", "ad admob-fullscreen", "ad admob-banner",
                          "stop-effects", "music-volume 0"));

  game.tap("Home_mute.png");
  // Turning the sound on sets the volume to 1, not to the 10 the home screen starts with.
  EXPECT_THAT(game.take_events(), ElementsAre("music-volume 1", "stop-effects"));
  EXPECT_TRUE(game.shows("Home_sound.png"));
}

TEST_F(HomeScreen, MoreGamesPulsesAndAsksForAnAdAtEveryTouch) {
  game.take_events();
  game.tap("moregames.png");
  EXPECT_FLOAT_EQ(game.wait(0.1).node("moregames.png").scale.x, 1.1f);
  EXPECT_FLOAT_EQ(game.wait(0.1).node("moregames.png").scale.x, 1);
  // Enlarged again with no new touch since 11.5 s. The pulse repeats by itself, but the two
  // requests below match the two touches and not the pulses.
  EXPECT_FLOAT_EQ(game.at(12.2 + 1.0 / 60).node("moregames.png").scale.x, 1.1f);
  game.tap("moregames.png");
  EXPECT_THAT(game.take_events(),
              ElementsAre("ad chartboost-fullscreen", "ad chartboost-fullscreen"));
}

TEST_F(HomeScreen, NeitherScreenAnswersDuringTheFadeToTheMap) {
  const Vec2 play = game.node("Home_play.png").position;
  game.press(play);
  game.take_events();
  // The waits add up, so the touches come at 0, 0.2 and 0.9 s into the fade. They try both the
  // button that was pressed and the place where a badge is about to appear.
  for (const double wait : {0.0, 0.2, 0.7}) {
    game.wait(wait).press(play, 1);
    game.lift(1);
    game.press({236, 164}, 1);  // the first badge
    game.lift(1);
  }
  EXPECT_THAT(game.wait(1).take_events(), IsEmpty());
  EXPECT_TRUE(game.shows(badge(1)));
}

TEST(LevelMap, TheLocksFollowTheLevel) {
  const int last = keysneak::level_count();
  // Completing a level opens the one after it. A number for which there is no next level, such as
  // the last, -1 or 5000, leaves just the first badge open.
  const std::pair<int, int> cases[] = {{0, 1},    {1, 2},  {3, 4},   {last - 1, last},
                                       {last, 1}, {-1, 1}, {5000, 1}};
  for (const auto& [completed, open_badges] : cases) {
    SCOPED_TRACE(completed);
    platform::MemoryStore store = store_after(std::clamp(completed, 0, last - 1));
    Game game({}, {.store = &store});
    // The launch mends a stored level out of range, so only the map can be shown one.
    keysneak::Level = completed;
    tap_and_fade(game.at(home_is_open), "Home_play.png");
    game.take_events();

    const std::vector<NodeState> locks = game.all("Lock.png");
    // The first level has no lock, so the lock of level 2 is at index 0. The count must be right
    // before the loop uses those indexes.
    ASSERT_EQ(std::ssize(locks), last - 1);
    for (int level = 2; level <= last; ++level) {
      EXPECT_EQ(locks[level - 2].opacity, level <= open_badges ? 0 : 255) << level;
      if (level > open_badges) game.tap(badge(level));
    }
    // The taps on locked badges must leave no trace, not even a click, before the highest open one
    // is tried.
    EXPECT_THAT(game.wait(fade_is_over).take_events(), IsEmpty());
    tap_and_fade(game, badge(open_badges));
    EXPECT_EQ(running_level(game), open_badges);
  }
}

TEST(LevelMap, EachBadgeOpensItsOwnLevelOnAViewOfAnyShape) {
  for (int level = 1; level <= keysneak::level_count(); ++level) {
    platform::MemoryStore store = store_after(keysneak::level_count() - 1);
    Game game({.view_size = {2048, 768}}, {.store = &store});
    tap_and_fade(game.at(home_is_open), "Home_play.png");
    // The view is twice as wide as the design but no higher, so x doubles and y stays.
    EXPECT_EQ(game.node(badge(10)).position, (Vec2{2 * 835, 281}));
    EXPECT_EQ(game.node(badge(10)).scale, (Vec2{2, 1}));
    game.take_events();
    tap_and_fade(game, badge(level));
    EXPECT_THAT(game.take_events(), Contains(click));
    EXPECT_EQ(running_level(game), level);
  }
}

}  // namespace
}  // namespace tests
