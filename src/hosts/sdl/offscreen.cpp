/*
 * Draws at twice the asked size into a surface in memory, and hands out copies scaled back down.
 */
#include "hosts/sdl/offscreen.h"

#include "hosts/sdl/image_file.h"

namespace hosts {
namespace {

// SDL's software renderer does not filter triangles, so we draw large and scale down.
constexpr int oversampling = 2;

OwnedSurface make_surface(int width, int height) {
  OwnedSurface surface(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888));
  if (!surface) fail_with_sdl_error("cannot make a picture", "out of memory");
  return surface;
}

}  // namespace

// The renderer draws into the canvas, so the canvas is made first and, as the later member goes
// first, destroyed last.
Offscreen::Offscreen(platform::Size size)
    : canvas_(make_surface(static_cast<int>(size.width) * oversampling,
                           static_cast<int>(size.height) * oversampling)),
      renderer_(SDL_CreateSoftwareRenderer(canvas_.get())) {
  if (!renderer_) fail_with_sdl_error("cannot draw without a window", "out of memory");
}

OwnedSurface Offscreen::picture() const {
  // SDL may still hold drawing commands in a batch, and the canvas would lack them.
  SDL_RenderFlush(renderer());
  // For a size of 640 × 480 the canvas is 1280 × 960, and this is 640 × 480 again.
  OwnedSurface picture = make_surface(canvas_->w / oversampling, canvas_->h / oversampling);
  if (SDL_SoftStretchLinear(canvas_.get(), nullptr, picture.get(), nullptr) != 0) {
    fail_with_sdl_error("cannot scale a picture", "its format cannot be scaled");
  }
  return picture;
}

void Offscreen::save_png(const std::filesystem::path& file) const {
  hosts::save_png(*picture(), file);
}

}  // namespace hosts
