/*
 * Finds the part of an image that has to be kept, and cuts the image down to it. One pass over the
 * rows gathers the box of pixels that are not clear, whether all are solid and whether all are
 * alike. Both steps read their rows through for_each_row, so they see upload format whatever the
 * surface holds. keep_only relies on a coverage that was measured on the same surface.
 */
#include "hosts/sdl/coverage.h"

#include <algorithm>
#include <utility>

namespace hosts {
namespace {

constexpr Uint32 alpha_mask = 0xff000000;

// The colours of a palette can carry alpha although the format itself has no alpha mask.
bool may_be_clear(SDL_Surface& surface) {
  return surface.format->Amask != 0 || surface.format->palette || SDL_HasColorKey(&surface);
}

// Filtering fades the outermost pixels into their clear neighbours, so those have to stay.
SDL_Rect with_clear_rim(const SDL_Rect& inked, const SDL_Surface& surface) {
  const SDL_Rect whole{0, 0, surface.w, surface.h};
  // In a 64 by 64 image, ink at {0, 5, 10, 10} grows to {-1, 4, 12, 12} and is cut to {0, 4, 11,
  // 12}: there is no rim where the ink touches the edge.
  const SDL_Rect grown{inked.x - 1, inked.y - 1, inked.w + 2, inked.h + 2};
  SDL_Rect kept;
  SDL_IntersectRect(&grown, &whole, &kept);
  return kept;
}

// Hands `use` each row of `area` in upload order, and its place. Other formats are converted a band
// of rows at a time, since a second copy of a whole screen would set the peak of the game's memory.
void for_each_row(SDL_Surface& surface, const SDL_Rect& area, const auto& use) {
  if (surface.format->format == upload_format) {
    for (int y = area.y; y < area.y + area.h; ++y) {
      // These rows lie in the surface itself, and nothing is copied.
      use(row_of(surface, y, area.x).first(static_cast<std::size_t>(area.w)), y);
    }
    return;
  }
  constexpr int band_height = 64;
  // The one band is filled again for every 64 rows, so a row is good only during the call of `use`
  // that gets it.
  const OwnedSurface band(
      SDL_CreateRGBSurfaceWithFormat(0, area.w, band_height, 32, upload_format));
  if (!band) fail_with_sdl_error("cannot convert an image");
  // The blit has to copy the pixels as they are. Blending would mix them with what the band
  // already holds.
  SDL_SetSurfaceBlendMode(&surface, SDL_BLENDMODE_NONE);
  for (int top = area.y; top < area.y + area.h; top += band_height) {
    // The last band may be shorter: 100 rows are handed out as 64 and 36.
    SDL_Rect place{area.x, top, area.w, std::min(band_height, area.y + area.h - top)};
    // A blit skips the pixels that a colour key makes clear.
    if (SDL_HasColorKey(&surface)) SDL_FillRect(band.get(), nullptr, 0);
    if (SDL_BlitSurface(&surface, &place, band.get(), nullptr) != 0) {
      fail_with_sdl_error("cannot convert an image");
    }
    for (int y = 0; y < place.h; ++y) {
      use(row_of(*band, y).first(static_cast<std::size_t>(area.w)), top + y);
    }
  }
}

}  // namespace

Coverage measure_coverage(SDL_Surface& surface) {
  // Without any clear pixels the whole image is kept, and counts as opaque. Its colours are not
  // compared, so one_colour stays false.
  if (!may_be_clear(surface)) return {.kept = {0, 0, surface.w, surface.h}};
  const auto is_inked = [](Uint32 pixel) { return (pixel & alpha_mask) != 0; };
  // Alpha is the top byte, so a pixel is at least the mask only if its alpha is 255.
  const auto is_solid = [](Uint32 pixel) { return pixel >= alpha_mask; };
  Uint32 first_colour = 0;
  const auto is_first_colour = [&](Uint32 pixel) { return pixel == first_colour; };

  // Both flags start as true and are disproved by a row. After that, && spares the later rows the
  // test.
  Coverage coverage{.one_colour = true};
  SDL_Rect inked{};
  for_each_row(surface, {0, 0, surface.w, surface.h}, [&](std::span<const Uint32> row, int y) {
    if (y == 0) first_colour = row[0];
    coverage.opaque = coverage.opaque && std::ranges::all_of(row, is_solid);
    coverage.one_colour = coverage.one_colour && std::ranges::all_of(row, is_first_colour);
    const auto first = std::ranges::find_if(row, is_inked);
    if (first == row.end()) return;
    // The base of a reverse iterator is one past the pixel found. In a row of clear, ink, ink,
    // clear, first is at 1 and end at 3, which makes a run of 2 from x = 1. Clear pixels between
    // inked ones are part of the run.
    const auto end = std::find_if(row.rbegin(), row.rend(), is_inked).base();
    const SDL_Rect run{static_cast<int>(first - row.begin()), y, static_cast<int>(end - first), 1};
    // A union with an empty rectangle is the other rectangle, so the empty start does not stretch
    // the box to the corner.
    SDL_UnionRect(&inked, &run, &inked);
  });
  // If no pixel is inked, kept stays empty.
  if (!SDL_RectEmpty(&inked)) coverage.kept = with_clear_rim(inked, surface);
  return coverage;
}

OwnedSurface keep_only(OwnedSurface surface, const Coverage& coverage) {
  const SDL_Rect& kept = coverage.kept;
  // Pixels that are all alike are either all inked or all clear, so kept is the whole image or
  // empty, and its corner is 0, 0 both times. One pixel then stands for the image, even for a
  // clear one.
  const SDL_Rect area = coverage.one_colour ? SDL_Rect{kept.x, kept.y, 1, 1} : kept;
  const bool whole = area.x == 0 && area.y == 0 && area.w == surface->w && area.h == surface->h;
  // Nothing to cut or convert, so the surface itself is handed back without a copy.
  if (whole && surface->format->format == upload_format) return surface;

  OwnedSurface pixels(SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, upload_format));
  if (!pixels) fail_with_sdl_error("cannot convert an image");
  for_each_row(*surface, area, [&](std::span<const Uint32> row, int y) {
    // y counts from the top of the old surface, so the area's top is taken off. The pitch is in
    // bytes, and a quarter of it is the step in pixels.
    std::ranges::copy(row, static_cast<Uint32*>(pixels->pixels) + (y - area.y) * pixels->pitch / 4);
  });
  return pixels;
}

// Steps down by the pitch, as a row may be longer in memory than its pixels. The span points into
// the surface, and is good only as long as that lives.
std::span<const Uint32> row_of(const SDL_Surface& surface, int y, int x) {
  const auto* row = static_cast<const Uint8*>(surface.pixels) + y * surface.pitch;
  return {reinterpret_cast<const Uint32*>(row) + x, static_cast<std::size_t>(surface.w - x)};
}

}  // namespace hosts
