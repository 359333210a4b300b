#pragma once

#include <span>

#include "hosts/sdl/sdl_support.h"

namespace hosts {

// The format in which pixels go to the graphics card, and in which most of our PNGs decode.
inline constexpr Uint32 upload_format = SDL_PIXELFORMAT_ABGR8888;

// What of an image is not clear, found on pixels in upload format.
struct Coverage {
  SDL_Rect kept{};  // every pixel that is not clear, and a clear rim; empty if there are none
  bool opaque = true;
  bool one_colour = false;
};

Coverage measure_coverage(SDL_Surface& surface);
// Only the kept pixels, in upload format. Most images are not converted, since they decode in it.
OwnedSurface keep_only(OwnedSurface surface, const Coverage& coverage);

// A row of a surface in upload format, from column x on.
std::span<const Uint32> row_of(const SDL_Surface& surface, int y, int x = 0);

}  // namespace hosts
