// The fair yardstick for the first frame: the game's window, in a program that loads the same
// libraries, whose first frame draws textured quads as the game's does, blended and not, of sizes
// that are powers of two and that are not. So the graphics driver prepares the same drawing
// programs for both.

#include <SDL.h>

#include <utility>
#include <vector>

#include "figures.h"
#include "window.h"

namespace {

SDL_Texture* make_texture(SDL_Renderer* renderer, int width, int height) {
  std::vector<Uint32> pixels(static_cast<std::size_t>(width * height));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000 | (i * 2654435761u >> 8);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) return nullptr;
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
  return texture;
}

void draw_quad(SDL_Renderer* renderer, SDL_Texture* texture, SDL_FRect to, Uint8 opacity) {
  const auto vertex = [&](float x, float y) -> SDL_Vertex {
    return {{to.x + x * to.w, to.y + y * to.h}, {255, 255, 255, opacity}, {x, y}};
  };
  const SDL_Vertex corners[] = {vertex(0, 0), vertex(1, 0), vertex(1, 1), vertex(0, 1)};
  const int triangles[] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer, texture, corners, 4, triangles, 6);
}

}  // namespace

int main() {
  const hosts::Window window = bench::open_window();
  SDL_Renderer* renderer = window.renderer();

  SDL_RenderClear(renderer);
  float left = 0;
  for (const auto& [width, height] : {std::pair{256, 256}, std::pair{300, 200}}) {
    SDL_Texture* texture = make_texture(renderer, width, height);
    if (!texture) return 1;
    float top = 0;
    for (const SDL_BlendMode blending : {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND}) {
      SDL_SetTextureBlendMode(texture, blending);
      draw_quad(renderer, texture, {left, top, 1.5f * width, 1.5f * height},
                blending == SDL_BLENDMODE_NONE ? 255 : 200);
      top += 1.5f * height;
    }
    left += 1.5f * width;
  }
  SDL_RenderPresent(renderer);
  bench::report_first_frame();
  bench::report_peak_memory("peak_MiB");
}
