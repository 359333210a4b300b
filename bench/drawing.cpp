/*
 * Times one frame drawn through two graphics classes and compares the pixels they leave. Both
 * timings share one template, so only the graphics class differs between them.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "benchmarks.h"
#include "hosts/sdl/sdl_graphics.h"
#include "plain_graphics.h"
#include "sweep.h"

namespace bench {
namespace {

template <class Graphics>
void measure(benchmark::State& state, SDL_Renderer* renderer) {
  // Playing up to the sweep and the first draw happen here, before the loop starts the clock.
  Sweep<Graphics> sweep(renderer);
  for ([[maybe_unused]] auto iteration : state) sweep.show();
}

}  // namespace

void draw_as_the_game(benchmark::State& state, SDL_Renderer* renderer) {
  measure<hosts::SdlGraphics>(state, renderer);
}

void draw_plainly(benchmark::State& state, SDL_Renderer* renderer) {
  measure<PlainGraphics>(state, renderer);
}

int picture_difference(SDL_Renderer* renderer) {
  const std::vector<Uint8> game = Sweep<hosts::SdlGraphics>(renderer).picture();
  const std::vector<Uint8> plain = Sweep<PlainGraphics>(renderer).picture();
  int largest = 0;
  for (std::size_t i = 0; i < game.size(); ++i) {
    // The bytes are promoted to int before subtracting, so 10 against 250 gives -240 and counts as
    // 240 rather than wrapping round.
    largest = std::max(largest, std::abs(game[i] - plain[i]));
  }
  return largest;
}

}  // namespace bench
