#include <algorithm>
#include <cstdlib>
#include <vector>

#include "benchmarks.h"
#include "hosts/sdl/sdl_graphics.h"
#include "plain_graphics.h"
#include "support/game.h"

namespace bench {
namespace {

template <class Graphics>
class Sweep {
 public:
  explicit Sweep(SDL_Renderer* renderer)
      : renderer_(renderer),
        graphics_(renderer, hosts::resource_folder()),
        game_({.level = 10}, {.graphics = &graphics_}) {
    game_.wait_for("Level_light1.png").wait(0.3);
  }

  void measure(benchmark::State& state) {
    show();  // the driver compiles its shaders on first use
    for ([[maybe_unused]] auto iteration : state) show();
  }

  std::vector<Uint8> picture() {
    game_.engine().draw();
    SDL_Rect output;
    SDL_RenderGetViewport(renderer_, &output);
    const int pitch = output.w * 3;
    std::vector<Uint8> colours(pitch * output.h);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, colours.data(), pitch)) {
      hosts::fail_with_sdl_error("cannot read the picture");
    }
    return colours;
  }

 private:
  void show() {
    game_.engine().draw();
    SDL_RenderPresent(renderer_);
  }

  SDL_Renderer* renderer_;
  Graphics graphics_;
  tests::Game game_;
};

}  // namespace

void draw_as_the_game(benchmark::State& state, SDL_Renderer* renderer) {
  Sweep<hosts::SdlGraphics>(renderer).measure(state);
}

void draw_plainly(benchmark::State& state, SDL_Renderer* renderer) {
  Sweep<PlainGraphics>(renderer).measure(state);
}

int picture_difference(SDL_Renderer* renderer) {
  const std::vector<Uint8> game = Sweep<hosts::SdlGraphics>(renderer).picture();
  const std::vector<Uint8> plain = Sweep<PlainGraphics>(renderer).picture();
  int largest = 0;
  for (std::size_t i = 0; i < game.size(); ++i) {
    largest = std::max(largest, std::abs(game[i] - plain[i]));
  }
  return largest;
}

}  // namespace bench
