// The fair yardstick for the first frame: a window made as the game makes its own, whose first
// frame draws textured quads as the game's does, blended and not, of sizes that are powers of two
// and that are not. So the graphics driver prepares the same drawing programs for both.

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "app/entry.h"
#include "app/game_application.h"
#include "figures.h"

namespace {

// As hosts::Window asks for them.
void request(const platform::GlAttributes& attributes) {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.red_bits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.green_bits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.blue_bits);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alpha_bits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencil_bits);
}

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
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  request(keysneak::GameApplication().gl_attributes());
  SDL_Rect desktop{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &desktop);
  const float factor = std::min({1.0f, desktop.w / 1024.0f, desktop.h / 768.0f});
  SDL_Window* window =
      SDL_CreateWindow(keysneak::view_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       static_cast<int>(1024 * factor), static_cast<int>(768 * factor),
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!renderer) return 1;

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
  SDL_Quit();
}
