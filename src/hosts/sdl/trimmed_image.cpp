#include "hosts/sdl/trimmed_image.h"

#include <algorithm>
#include <span>

namespace hosts {
namespace {

// The order in which a PNG decodes, so that converting one is mostly a plain copy.
constexpr Uint32 pixel_format = SDL_PIXELFORMAT_ABGR8888;
constexpr Uint32 alpha_mask = 0xff000000;

// Converts `area` a band of rows at a time, since a second copy of a whole screen would set the
// peak of the game's memory. `use` gets the band's pixels and its place in the surface.
void for_each_band(SDL_Surface* surface, const SDL_Rect& area, const auto& use) {
  constexpr int band_height = 64;
  const OwnedSurface band(SDL_CreateRGBSurfaceWithFormat(0, area.w, band_height, 32, pixel_format));
  if (!band) fail_with_sdl_error("cannot convert an image");
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);

  for (int top = 0; top < area.h; top += band_height) {
    const SDL_Rect place{area.x, area.y + top, area.w, std::min(band_height, area.h - top)};
    // A blit skips the pixels that a colour key makes clear.
    if (SDL_HasColorKey(surface)) SDL_FillRect(band.get(), nullptr, 0);
    if (SDL_BlitSurface(surface, &place, band.get(), nullptr) != 0) {
      fail_with_sdl_error("cannot convert an image");
    }
    use(static_cast<const Uint32*>(band->pixels), place);
  }
}

struct Coverage {
  SDL_Rect inked{};  // holds every pixel that is not clear
  bool opaque = true;
  bool one_colour = false;
};

Coverage measure_coverage(SDL_Surface* surface) {
  const SDL_Rect whole{0, 0, surface->w, surface->h};
  const bool may_be_clear =
      surface->format->Amask != 0 || surface->format->palette || SDL_HasColorKey(surface);
  if (!may_be_clear) return {.inked = whole};

  Coverage coverage{.one_colour = true};
  Uint32 first_colour = 0;
  for_each_band(surface, whole, [&](const Uint32* pixels, const SDL_Rect& place) {
    const auto is_inked = [](Uint32 pixel) { return (pixel & alpha_mask) != 0; };
    const auto is_solid = [](Uint32 pixel) { return pixel >= alpha_mask; };
    const auto is_first_colour = [&](Uint32 pixel) { return pixel == first_colour; };
    if (place.y == 0) first_colour = pixels[0];
    for (int y = 0; y < place.h; ++y) {
      const std::span row(pixels + y * place.w, place.w);
      coverage.opaque = coverage.opaque && std::ranges::all_of(row, is_solid);
      coverage.one_colour = coverage.one_colour && std::ranges::all_of(row, is_first_colour);
      const auto first = std::ranges::find_if(row, is_inked);
      if (first == row.end()) continue;
      const auto end = std::find_if(row.rbegin(), row.rend(), is_inked).base();
      const SDL_Rect run{static_cast<int>(first - row.begin()), place.y + y,
                         static_cast<int>(end - first), 1};
      SDL_UnionRect(&coverage.inked, &run, &coverage.inked);
    }
  });
  return coverage;
}

// Filtering fades the outermost pixels into their clear neighbours, so those have to stay.
SDL_Rect with_clear_rim(const SDL_Rect& inked, const SDL_Surface& surface) {
  const SDL_Rect whole{0, 0, surface.w, surface.h};
  const SDL_Rect grown{inked.x - 1, inked.y - 1, inked.w + 2, inked.h + 2};
  SDL_Rect kept;
  SDL_IntersectRect(&grown, &whole, &kept);
  return kept;
}

}  // namespace

TrimmedImage::TrimmedImage(SDL_Renderer* renderer, SDL_Surface* surface)
    : Image({static_cast<float>(surface->w), static_cast<float>(surface->h)}) {
  const Coverage coverage = measure_coverage(surface);
  if (SDL_RectEmpty(&coverage.inked)) return;
  opaque_ = coverage.opaque;

  SDL_Rect kept = with_clear_rim(coverage.inked, *surface);
  const auto to_unit = [size = pixels()](int x, int y) {
    return platform::Vec2{static_cast<float>(x) / size.width,
                          1 - static_cast<float>(y) / size.height};
  };
  content_ = {to_unit(kept.x, kept.y + kept.h), to_unit(kept.x + kept.w, kept.y)};
  // One pixel, stretched, does for a veil over the whole screen.
  if (coverage.one_colour) kept.w = kept.h = 1;

  texture_.reset(
      SDL_CreateTexture(renderer, pixel_format, SDL_TEXTUREACCESS_STATIC, kept.w, kept.h));
  if (!texture_) fail_with_sdl_error("cannot make a texture");
  SDL_SetTextureScaleMode(texture(), SDL_ScaleModeLinear);
  for_each_band(surface, kept, [&](const Uint32* pixels, const SDL_Rect& place) {
    const SDL_Rect target{0, place.y - kept.y, place.w, place.h};
    SDL_UpdateTexture(texture(), &target, pixels, place.w * static_cast<int>(sizeof *pixels));
  });
}

}  // namespace hosts
