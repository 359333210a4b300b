/*
 * Checks the game's own pictures and sounds against what its code relies on, and follows when a
 * running game loads its images. The sound tests play through SDL_mixer on SDL's dummy driver and
 * then ask the mixer itself what is playing. The image tests drive a game by taps and waits and
 * read its growing list of loads, noting the list's length at one moment to tell what came after
 * it.
 */
#include <SDL_mixer.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "app/sounds.h"
#include "hosts/sdl/image_file.h"
#include "hosts/sdl/sdl_audio.h"
#include "levels/level_list.h"
#include "support/game.h"
#include "support/listeners.h"
#include "support/player.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

TEST(Resources, ImagesThatDecideTheGameHaveTheirSizes) {
  struct Rule {
    platform::Size size;
    std::vector<std::string> prefixes;
  };
  // Sizes are in the game's units, and the files hold two pixels for each: line.png, at 16 by 280,
  // must be 32 by 560. A name is matched by its beginning, so one prefix can cover a whole series.
  const Rule rules[] = {
      {{16, 280}, {"line.png"}},
      {{64, 80}, {"Level_hpy", "char_back_"}},
      {{160, 168}, {"Level_boy_run_front_"}},
      {{88, 104}, {"Police1", "Police2", "Police3", "Police4", "Police5"}},
      {{68, 68}, {"Level_pause", "moregames"}},
      {{84, 84}, {"Map_"}},
      {{92, 92}, {"refresh", "Home.png", "resume", "Layer-27_"}},
      {{1024, 768}, {"black_layer", "Pause_back"}},
  };

  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(hosts::resource_folder())) {
    if (entry.path().extension() != ".png") continue;
    const hosts::OwnedSurface image = hosts::load_surface(entry.path());
    const std::string name = entry.path().filename();
    for (const auto& [size, prefixes] : rules) {
      if (std::ranges::none_of(prefixes, [&](auto& p) { return name.starts_with(p); })) continue;
      EXPECT_EQ(image->w, 2 * size.width) << name;
      EXPECT_EQ(image->h, 2 * size.height) << name;
      ++checked;
    }
  }
  // Pictures that match no rule are passed over, so a renamed or missing one would go unnoticed
  // without this count.
  EXPECT_EQ(checked, 27 + keysneak::level_count()) << "with a badge for each level";
}

TEST(Resources, EverySoundPlaysAndAMissingOneIsReportedOnce) {
  WarningLog log;
  // Must come before the audio is opened. The override priority wins over a driver set in the
  // environment, so the test needs no sound device.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  const auto audio = hosts::SdlAudio::open(hosts::resource_folder(), log);

  using namespace keysneak::sounds;
  audio->play_music(music);
  audio->set_music_volume(10);
  // Looped, so that none has run out by the time the channels are counted. Of the seven calls five
  // find a file, and the two for the missing one give a single warning.
  for (const char* effect : {click, stealing, sweep, victory, failure, "none.mp3", "none.mp3"}) {
    audio->play_effect(effect, platform::Playback::loop);
  }
  EXPECT_THAT(log.warnings, testing::ElementsAre(testing::HasSubstr("none.mp3")));
  EXPECT_EQ(Mix_Playing(-1), 5);

  audio->stop_all_effects();
  EXPECT_EQ(Mix_Playing(-1), 0);
  // Music has no place among the mixer's channels, so stopping the effects must leave it playing.
  // Asking for volume -1 reads the volume without changing it; the 10 set above has to come out as
  // the mixer's highest.
  EXPECT_TRUE(Mix_PlayingMusic());
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
}

// libmpg123 writes what it finds amiss in a file to stderr, naming none. Such lines are kept from
// stderr, and the first goes to the log once, with the file's name. The sound plays all the same.
TEST(Resources, WhatADecoderFindsAmissInASoundIsToldOnceNamingIt) {
  const ScratchFolder folder;
  const auto game_sound = [](const char* name) {
    std::ifstream file(hosts::resource_folder() / name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), {}};
  };
  const std::string music = game_sound(keysneak::sounds::music);
  folder.write("cut.mp3", music.substr(0, music.size() / 2));
  std::string junk;
  // A fixed seed gives the same bytes on each run. The unsigned arithmetic wraps at 32 bits, and
  // the top byte is taken from each step.
  for (std::uint32_t noise = 1; junk.size() < 20000; noise = noise * 1664525 + 1013904223) {
    junk += static_cast<char>(noise >> 24);
  }
  folder.write("padded.mp3", game_sound(keysneak::sounds::click) + junk);

  WarningLog log;
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  const auto audio = hosts::SdlAudio::open(folder / "", log);
  // Capturing starts before the first sound is loaded, since a decoder may write its complaint at
  // loading as well as at playing.
  testing::internal::CaptureStderr();
  // As the game does: its effects first, then its music.
  audio->preload_effect("padded.mp3");
  audio->play_effect("padded.mp3", platform::Playback::loop);
  audio->play_music("cut.mp3");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Some text must follow the file's path and colon, and it must fit on one line.
  const auto named = [&](const char* file) {
    return testing::AllOf(testing::StartsWith((folder / file).string() + ": "),
                          testing::Not(testing::EndsWith(": ")),
                          testing::Not(testing::HasSubstr("\n")));
  };
  // The padded effect is both preloaded and played, yet is told of once.
  EXPECT_THAT(log.warnings, testing::ElementsAre(named("padded.mp3"), named("cut.mp3")));
  EXPECT_EQ(Mix_Playing(-1), 1);
  EXPECT_TRUE(Mix_PlayingMusic());
}

// A level asks for what play shows as it is made, and for what only its pause and endings show once
// the fade into it is over, so that the fade's dark middle holds no more than it shows. Nothing is
// loaded after that, whatever comes.
TEST(Resources, ALevelLoadsThePauseAndTheEndingsAsItsFadeEndsAndNothingLater) {
  // The list only grows and keeps repeats, so its length at one moment marks where the later loads
  // begin.
  const auto loaded_since = [](const Game& game, std::size_t count) {
    const std::vector<std::string>& loaded = game.loaded_images();
    return std::vector(loaded.begin() + static_cast<std::ptrdiff_t>(count), loaded.end());
  };
  const auto what_only_overlays_show = testing::IsSupersetOf(
      {"black_layer.png", "Pause_back.png", "pause.png", "Layer-27_0001_sound.png", "Game-Over.png",
       "Level-Complete.png", "star.png", "Level_wall_open_gate.png"});
  for (int level = 1; level <= keysneak::level_count(); ++level) {
    for (const bool wins : {true, false}) {
      SCOPED_TRACE(level);
      // Made afresh for each run, so that a win is not carried into the next one, and declared
      // before the game, which holds a pointer to it.
      platform::MemoryStore store = store_after(keysneak::level_count() - 1);
      Game game({}, {.store = &store});
      game.at(11.5).tap("Home_play.png");
      game.wait(1.1);
      const std::size_t on_the_map = game.loaded_images().size();
      game.tap("Map_" + std::to_string(level) + ".png");

      // Half a second after the tap the fade is still under way; the further 0.6 takes the game
      // past its end, when the overlays' images must have come.
      game.wait(0.5);
      const std::vector<std::string> in_the_fade = loaded_since(game, on_the_map);
      EXPECT_THAT(in_the_fade, testing::Contains("Level_bg.png"));
      EXPECT_THAT(in_the_fade, testing::Not(testing::Contains(testing::AnyOfArray(
                                   {"black_layer.png", "Pause_back.png", "pause.png"}))));
      game.wait(0.6);
      const std::size_t at_play = game.loaded_images().size();
      EXPECT_THAT(loaded_since(game, on_the_map + in_the_fade.size()), what_only_overlays_show);

      // Opens the pause and uses its sound button, then plays on to a win or a loss, so that the
      // overlays are really shown before the list is checked for late loads.
      game.tap("Level_pause.png");
      game.tap("Layer-27_0001_sound.png");
      if (wins) {
        ASSERT_TRUE(win_level(game));
      } else {
        ASSERT_TRUE(game.wait(102).is_lost());
      }
      EXPECT_THAT(loaded_since(game, at_play), testing::IsEmpty());
    }
  }
}

// A scene holds its images until the fade to the next one is over; what both show stays.
TEST(Resources, AnImageIsLoadedAgainOnlyWhenAFadeHasLetItGo) {
  const auto loads = [](const Game& game, const std::string& image) {
    return std::ranges::count(game.loaded_images(), image);
  };
  Game game;
  game.at(12);
  EXPECT_EQ(loads(game, "Home_bg.png"), 1);  // beneath the loading screen as well
  game.tap("Home_play.png");
  game.wait(1.1).tap("level_home.png");
  game.wait(1.1);
  // Home has been shown, left for the map and shown again. The map's fade let its images go, which
  // makes two loads, while the map has been shown once.
  EXPECT_EQ(loads(game, "Home_bg.png"), 2);
  EXPECT_EQ(loads(game, "Home_play.png"), 2);
  EXPECT_EQ(loads(game, "level_screen_nrml.png"), 1);

  game.tap("Home_play.png");
  game.wait(1.1).tap("Map_1.png");
  game.wait(2).tap("Level_pause.png");
  game.tap("refresh.png");
  game.wait(2).tap("Level_pause.png");
  game.tap("refresh.png");
  game.wait(1);
  // Restarting twice fades from the level to itself. Both scenes hold the same images, so these
  // never lose their last holder and are loaded once. The map was let go when home came back,
  // hence its second load.
  EXPECT_EQ(loads(game, "Level_bg.png"), 1);
  EXPECT_EQ(loads(game, "Pause_back.png"), 1);
  EXPECT_EQ(loads(game, "level_screen_nrml.png"), 2);
}

}  // namespace
}  // namespace tests
