/*
 * Cuts an image down to the rectangle that holds something visible. KeptRows takes rows from the
 * top: add() updates the coverage and the bounds of the inked pixels, and write() puts the row
 * into a zeroed surface of full size. finish() comes last, since it may move that surface out, and
 * picks the smallest form that will do: nothing, one pixel, the surface itself or a cropped copy.
 * keep() sends a finished surface down the same path, a converted row at a time.
 */
#include "hosts/sdl/kept_rows.h"

#include <algorithm>
#include <vector>

namespace hosts {
namespace {

// Alpha is the fourth byte in memory, so on a little-endian machine it is the top byte of the
// Uint32.
constexpr Uint32 alpha_mask = 0xff000000;

bool is_inked(Uint32 pixel) {
  return (pixel & alpha_mask) != 0;
}

// With alpha in the top byte, one comparison will do: 0xff000000 and above have alpha 255, while
// 0xfeffffff falls short.
bool is_solid(Uint32 pixel) {
  return pixel >= alpha_mask;
}

// Filtering fades the outermost pixels into their clear neighbours, so those have to stay.
SDL_Rect with_clear_rim(const SDL_Rect& inked, int width, int height) {
  const SDL_Rect whole{0, 0, width, height};
  // Clipped below, so there is no rim at an edge of the image: ink at {0, 5, 10, 1} in 100 × 50
  // grows to {-1, 4, 12, 3} and is kept as {0, 4, 11, 3}.
  const SDL_Rect grown{inked.x - 1, inked.y - 1, inked.w + 2, inked.h + 2};
  SDL_Rect kept;
  SDL_IntersectRect(&grown, &whole, &kept);
  return kept;
}

OwnedSurface surface_of(int width, int height) {
  OwnedSurface surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, upload_format));
  if (!surface) fail_with_sdl_error("cannot keep an image", "out of memory");
  return surface;
}

// Zeroed, and taking memory only where it is written: the kernel hands out a large calloc's pages
// untouched.
OwnedSurface sparse_surface_of(int width, int height) {
  const int pitch = width * static_cast<int>(sizeof(Uint32));
  void* pixels = SDL_calloc(static_cast<std::size_t>(height), static_cast<std::size_t>(pitch));
  SDL_Surface* surface =
      pixels ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, upload_format)
             : nullptr;
  if (!surface) {
    SDL_free(pixels);
    // SDL_calloc says nothing when it fails.
    fail_with_sdl_error("cannot keep an image", "out of memory");
  }
  surface->flags &= ~SDL_PREALLOC;  // so that freeing the surface frees its pixels
  return OwnedSurface(surface);
}

Uint32* pixels_of(SDL_Surface& surface, int y, int x = 0) {
  // The pitch is in bytes and the pointer steps by four, hence the division.
  return static_cast<Uint32*>(surface.pixels) + y * surface.pitch / 4 + x;
}

}  // namespace

KeptRows::KeptRows(int width, int height)
    : width_(width), height_(height), whole_(sparse_surface_of(width, height)) {}

void KeptRows::add(std::span<const Uint32> row) {
  const int y = rows_++;
  if (y == 0) first_colour_ = row[0];
  if (coverage_.one_colour &&
      !std::ranges::all_of(row, [&](Uint32 pixel) { return pixel == first_colour_; })) {
    coverage_.one_colour = false;
    // Rows of one colour are written only once another comes.
    const std::vector<Uint32> earlier(row.size(), first_colour_);
    // If row 3 is the first to differ, rows 0 to 2 are filled in here and row 3 is written below.
    for (int above = 0; above < y; ++above) write(earlier, above);
  }
  coverage_.opaque = coverage_.opaque && std::ranges::all_of(row, is_solid);
  if (!coverage_.one_colour) write(row, y);

  // By alpha alone, whereas write() also stores clear pixels that have a colour, which can then
  // end up in the rim.
  const auto first = std::ranges::find_if(row, is_inked);
  if (first == row.end()) return;
  // One past the last inked pixel: ink at columns 3 and 7 gives 3 and 8, a run of 5.
  const auto end = std::find_if(row.rbegin(), row.rend(), is_inked).base();
  const SDL_Rect run{static_cast<int>(first - row.begin()), y, static_cast<int>(end - first), 1};
  // The union with an empty rectangle is the other one, so the first run needs no case of its own.
  SDL_UnionRect(&inked_, &run, &inked_);
}

// Only what is not zero, so that the pages of clear margins stay untouched.
void KeptRows::write(std::span<const Uint32> row, int y) {
  const auto is_set = [](Uint32 pixel) { return pixel != 0; };
  const auto first = std::ranges::find_if(row, is_set);
  if (first == row.end()) return;
  const auto end = std::find_if(row.rbegin(), row.rend(), is_set).base();
  std::copy(first, end, pixels_of(*whole_, y, static_cast<int>(first - row.begin())));
}

Kept KeptRows::finish() && {
  if (!SDL_RectEmpty(&inked_)) coverage_.kept = with_clear_rim(inked_, width_, height_);
  const SDL_Rect& kept = coverage_.kept;
  // Before the test for one colour, since a wholly clear image may pass that too and needs no
  // pixel.
  if (SDL_RectEmpty(&kept)) return {nullptr, coverage_};
  if (coverage_.one_colour) {
    // One pixel, stretched, does for a veil over the whole screen.
    OwnedSurface pixel = surface_of(1, 1);
    *pixels_of(*pixel, 0) = first_colour_;
    return {std::move(pixel), coverage_};
  }
  if (kept.w == width_ && kept.h == height_) return {std::move(whole_), coverage_};
  OwnedSurface pixels = surface_of(kept.w, kept.h);
  for (int y = 0; y < kept.h; ++y) {
    // row_of() runs to the right edge of the image, so the span is cut to the kept width.
    std::ranges::copy(row_of(*whole_, kept.y + y, kept.x).first(static_cast<std::size_t>(kept.w)),
                      pixels_of(*pixels, y));
  }
  return {std::move(pixels), coverage_};
}

Kept keep(const SDL_Surface& surface) {
  KeptRows rows(surface.w, surface.h);
  std::vector<Uint32> row(static_cast<std::size_t>(surface.w));
  const auto* pixels = static_cast<const Uint8*>(surface.pixels);
  for (int y = 0; y < surface.h; ++y) {
    if (SDL_ConvertPixels(surface.w, 1, surface.format->format, pixels + y * surface.pitch,
                          surface.pitch, upload_format, row.data(), surface.w * 4) != 0) {
      fail_with_sdl_error("cannot keep an image", "its pixels cannot be converted");
    }
    rows.add(row);
  }
  return std::move(rows).finish();
}

std::span<const Uint32> row_of(const SDL_Surface& surface, int y, int x) {
  const auto* row = static_cast<const Uint8*>(surface.pixels) + y * surface.pitch;
  return {reinterpret_cast<const Uint32*>(row) + x, static_cast<std::size_t>(surface.w - x)};
}

}  // namespace hosts
