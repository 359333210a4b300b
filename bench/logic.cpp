/*
 * Times steps of a sixtieth of a second of the game's own clock, without a call to draw, in play
 * and in a pause.
 */
#include "benchmarks.h"
#include "hosts/replay/blind_graphics.h"
#include "hosts/sdl/sdl_support.h"
#include "support/game.h"

namespace bench {
namespace {

constexpr double frame = 1.0 / 60;

}  // namespace

void advance_playing(benchmark::State& state) {
  hosts::BlindGraphics graphics(hosts::resource_folder());
  tests::Game game({.level = 10}, {.graphics = &graphics});
  for ([[maybe_unused]] auto iteration : state) game.wait(frame);
}

void advance_paused(benchmark::State& state, double seconds_paused) {
  hosts::BlindGraphics graphics(hosts::resource_folder());
  tests::Game game({.level = 10}, {.graphics = &graphics});
  game.wait(2);
  for (const char* button : {"Level_pause.png", "resume.png", "Level_pause.png"}) {
    game.wait_for(button).tap(button);
    game.wait(frame);
  }
  // This wait is untimed. With 0 or 600 seconds here the timed steps are alike, so a difference
  // shows a cost that grows with the pause.
  game.wait(seconds_paused);
  for ([[maybe_unused]] auto iteration : state) game.wait(frame);
}

}  // namespace bench
