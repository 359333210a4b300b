#pragma once

#include <filesystem>

#include "hosts/sdl/sdl_support.h"
#include "platform/geometry.h"

namespace hosts {

// A surface in memory that stands in for a window. It needs no display.
class Offscreen {
 public:
  explicit Offscreen(platform::Size size);

  SDL_Renderer* renderer() const { return renderer_.get(); }
  // What has been drawn, as 32-bit XRGB.
  OwnedSurface picture() const;
  void save_png(const std::filesystem::path& file) const;

 private:
  OwnedSurface canvas_;
  OwnedRenderer renderer_;
};

}  // namespace hosts
