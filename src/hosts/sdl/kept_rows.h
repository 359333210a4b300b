#pragma once

#include <span>

#include "hosts/sdl/sdl_support.h"

namespace hosts {

// The format in which pixels go to the graphics card, and in which the decoder writes them: the
// bytes red, green, blue and alpha.
inline constexpr Uint32 upload_format = SDL_PIXELFORMAT_RGBA32;

// What of an image is not clear.
struct Coverage {
  SDL_Rect kept{};  // every pixel that is not clear, and a clear rim; empty if there are none
  bool opaque = true;
  bool one_colour = false;
};

// The pixels of an image that are kept, in upload format, and what of the image they are.
struct Kept {
  OwnedSurface pixels;  // null if all is clear, and one pixel if all is one colour
  Coverage coverage;
};

// Finds what to keep of an image as its rows come in, from the top, and holds little more than
// that meanwhile: a large image need not be held whole for the few rows that it inks.
class KeptRows {
 public:
  KeptRows(int width, int height);
  // The next row, in upload format.
  void add(std::span<const Uint32> row);
  Kept finish() &&;

 private:
  void write(std::span<const Uint32> row, int y);

  int width_;
  int height_;
  int rows_ = 0;
  Uint32 first_colour_ = 0;
  Coverage coverage_{.opaque = true, .one_colour = true};
  SDL_Rect inked_{};
  // Of the image's size, its memory taken only where a row is written.
  OwnedSurface whole_;
};

// Pixels already at hand, such as a line of text.
Kept keep(const SDL_Surface& surface);

// A row of a surface in upload format, from column x on.
std::span<const Uint32> row_of(const SDL_Surface& surface, int y, int x = 0);

}  // namespace hosts
