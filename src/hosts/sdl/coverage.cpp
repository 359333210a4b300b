#include "hosts/sdl/coverage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hosts {
namespace {

constexpr Uint32 alpha_mask = 0xff000000;

bool may_be_clear(SDL_Surface& surface) {
  return surface.format->Amask != 0 || surface.format->palette || SDL_HasColorKey(&surface);
}

// Filtering fades the outermost pixels into their clear neighbours, so those have to stay.
SDL_Rect with_clear_rim(const SDL_Rect& inked, const SDL_Surface& surface) {
  const SDL_Rect whole{0, 0, surface.w, surface.h};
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
      use(row_of(surface, y, area.x).first(static_cast<std::size_t>(area.w)), y);
    }
    return;
  }
  constexpr int band_height = 64;
  const OwnedSurface band(
      SDL_CreateRGBSurfaceWithFormat(0, area.w, band_height, 32, upload_format));
  if (!band) fail_with_sdl_error("cannot convert an image");
  SDL_SetSurfaceBlendMode(&surface, SDL_BLENDMODE_NONE);
  for (int top = area.y; top < area.y + area.h; top += band_height) {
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

// The smallest convex polygon around the points, counterclockwise as y points down.
std::vector<SDL_FPoint> convex_hull(std::vector<SDL_FPoint> points) {
  std::ranges::sort(
      points, [](SDL_FPoint a, SDL_FPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const auto turns_left = [](SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0;
  };
  std::vector<SDL_FPoint> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t base = hull.size();
    for (const SDL_FPoint point : points) {
      while (hull.size() >= base + 2 && !turns_left(hull[hull.size() - 2], hull.back(), point)) {
        hull.pop_back();
      }
      hull.push_back(point);
    }
    hull.pop_back();  // the first of the other half
    std::ranges::reverse(points);
  }
  return hull;
}

float area_of(const std::vector<SDL_FPoint>& polygon) {
  float twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const SDL_FPoint a = polygon[i];
    const SDL_FPoint b = polygon[(i + 1) % polygon.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2;
}

// Around the inked runs of each band of rows, and the clear rim beyond them.
class Outliner {
 public:
  void add(int first, int end, int y) {
    const int band = y / band_rows;
    if (bands_.size() <= static_cast<std::size_t>(band)) bands_.resize(band + 1);
    SDL_Rect& inked = bands_[band];
    const SDL_Rect run{first, y, end - first, 1};
    SDL_UnionRect(&inked, &run, &inked);
  }

  std::vector<SDL_FPoint> outline(const SDL_Rect& kept) const {
    std::vector<SDL_FPoint> corners;
    for (const SDL_Rect& inked : bands_) {
      if (SDL_RectEmpty(&inked)) continue;
      const auto left = static_cast<float>(inked.x - 1);
      const auto right = static_cast<float>(inked.x + inked.w + 1);
      const auto top = static_cast<float>(inked.y - 1);
      const auto bottom = static_cast<float>(inked.y + inked.h + 1);
      corners.insert(corners.end(), {{left, top}, {right, top}, {right, bottom}, {left, bottom}});
    }
    std::vector<SDL_FPoint> hull = convex_hull(std::move(corners));
    // A few more triangles are worth it only where they leave out a good part.
    const auto rectangle = static_cast<float>(kept.w * kept.h);
    if (area_of(hull) > rectangle * 0.75f) hull.clear();
    return hull;
  }

 private:
  static constexpr int band_rows = 16;
  std::vector<SDL_Rect> bands_;
};

}  // namespace

Coverage measure_coverage(SDL_Surface& surface) {
  if (!may_be_clear(surface)) return {.kept = {0, 0, surface.w, surface.h}};
  const auto is_inked = [](Uint32 pixel) { return (pixel & alpha_mask) != 0; };
  const auto is_solid = [](Uint32 pixel) { return pixel >= alpha_mask; };
  Uint32 first_colour = 0;
  const auto is_first_colour = [&](Uint32 pixel) { return pixel == first_colour; };

  Coverage coverage{.one_colour = true};
  SDL_Rect inked{};
  Outliner outliner;
  for_each_row(surface, {0, 0, surface.w, surface.h}, [&](std::span<const Uint32> row, int y) {
    if (y == 0) first_colour = row[0];
    coverage.opaque = coverage.opaque && std::ranges::all_of(row, is_solid);
    coverage.one_colour = coverage.one_colour && std::ranges::all_of(row, is_first_colour);
    const auto first = std::ranges::find_if(row, is_inked);
    if (first == row.end()) return;
    const auto end = std::find_if(row.rbegin(), row.rend(), is_inked).base();
    const SDL_Rect run{static_cast<int>(first - row.begin()), y, static_cast<int>(end - first), 1};
    SDL_UnionRect(&inked, &run, &inked);
    outliner.add(run.x, run.x + run.w, y);
  });
  if (SDL_RectEmpty(&inked)) return coverage;
  coverage.kept = with_clear_rim(inked, surface);
  if (!coverage.one_colour) coverage.outline = outliner.outline(coverage.kept);
  return coverage;
}

OwnedSurface keep_only(OwnedSurface surface, const Coverage& coverage) {
  const SDL_Rect& kept = coverage.kept;
  const SDL_Rect area = coverage.one_colour ? SDL_Rect{kept.x, kept.y, 1, 1} : kept;
  const bool whole = area.x == 0 && area.y == 0 && area.w == surface->w && area.h == surface->h;
  if (whole && surface->format->format == upload_format) return surface;

  OwnedSurface pixels(SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, upload_format));
  if (!pixels) fail_with_sdl_error("cannot convert an image");
  for_each_row(*surface, area, [&](std::span<const Uint32> row, int y) {
    std::ranges::copy(row, static_cast<Uint32*>(pixels->pixels) + (y - area.y) * pixels->pitch / 4);
  });
  return pixels;
}

std::span<const Uint32> row_of(const SDL_Surface& surface, int y, int x) {
  const auto* row = static_cast<const Uint8*>(surface.pixels) + y * surface.pitch;
  return {reinterpret_cast<const Uint32*>(row) + x, static_cast<std::size_t>(surface.w - x)};
}

}  // namespace hosts
