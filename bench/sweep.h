#pragma once

#include <SDL.h>

#include <filesystem>
#include <type_traits>
#include <vector>

#include "hosts/sdl/sdl_support.h"
#include "support/game.h"
#include "support/listeners.h"

namespace bench {

// A frame of level 10 during a sweep, drawn again and again once every image is in.
template <class Graphics>
class Sweep {
 public:
  explicit Sweep(SDL_Renderer* renderer)
      : renderer_(renderer),
        graphics_(graphics_of(renderer, log_)),
        game_({.level = 10}, {.graphics = &graphics_}) {
    game_.wait_for("Level_light1.png").wait(0.3);
    // What is still loading belongs to the level's entry, not to its drawing.
    graphics_.finish_loading();
    show();  // the driver compiles its shaders on first use
  }

  void show() {
    game_.engine().draw();
    SDL_RenderPresent(renderer_);
  }

  std::vector<Uint8> picture() {
    game_.engine().draw();
    SDL_Rect output;
    SDL_RenderGetViewport(renderer_, &output);
    const int pitch = output.w * 3;
    std::vector<Uint8> colours(pitch * output.h);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, colours.data(), pitch)) {
      hosts::fail_with_sdl_error("cannot read the picture", "the renderer refused it");
    }
    return colours;
  }

 private:
  // The game's graphics tell the log what libpng finds amiss; the yardstick's tell nobody.
  static Graphics graphics_of(SDL_Renderer* renderer, platform::Log& log) {
    if constexpr (std::is_constructible_v<Graphics, SDL_Renderer*, std::filesystem::path,
                                          platform::Log&>) {
      return Graphics(renderer, hosts::resource_folder(), log);
    } else {
      return Graphics(renderer, hosts::resource_folder());
    }
  }

  SDL_Renderer* renderer_;
  tests::WarningLog log_;
  Graphics graphics_;
  tests::Game game_;
};

}  // namespace bench
