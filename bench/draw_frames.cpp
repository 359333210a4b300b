// Draws a number of frames of level 10 during a sweep, as the game or as plain SDL, once every
// image is in. For counting instructions, which bench/count-drawing.sh does.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hosts/sdl/sdl_graphics.h"
#include "plain_graphics.h"
#include "sweep.h"
#include "window.h"

namespace {

template <class Graphics>
void draw(SDL_Renderer* renderer, int frames) {
  bench::Sweep<Graphics> sweep(renderer);
  for (int i = 0; i < frames; ++i) sweep.show();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view how = argc == 3 ? argv[1] : "";
  if (how != "game" && how != "plain") {
    std::fputs("usage: keysneak-bench-draw game|plain FRAMES\n", stderr);
    return 2;
  }
  const hosts::Window window = bench::open_window();
  hosts::give_back_freed_images();  // as the game does
  const int frames = std::atoi(argv[2]);
  if (how == "game") {
    draw<hosts::SdlGraphics>(window.renderer(), frames);
  } else {
    draw<bench::PlainGraphics>(window.renderer(), frames);
  }
}
