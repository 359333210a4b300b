#include "hosts/sdl/trimmed_image.h"

#include <algorithm>

#include "hosts/sdl/image_loader.h"

namespace hosts {

TrimmedImage::~TrimmedImage() {
  if (loader_) loader_->forget(*this);
}

void TrimmedImage::start_upload(const Coverage& coverage) {
  const SDL_Rect& kept = coverage.kept;
  uploaded_ = SDL_RectEmpty(&kept);
  if (uploaded_) return;
  opaque_ = coverage.opaque;
  const auto to_unit = [size = pixels()](int x, int y) {
    return platform::Vec2{static_cast<float>(x) / size.width,
                          1 - static_cast<float>(y) / size.height};
  };
  const auto rows = [&](int top, int bottom) -> platform::Rect {
    return {to_unit(kept.x, bottom), to_unit(kept.x + kept.w, top)};
  };
  // One pixel, stretched, does for a veil over the whole screen.
  if (coverage.one_colour) {
    bands_.push_back(
        {{}, rows(kept.y, kept.y + kept.h), rows(kept.y, kept.y + kept.h), {0, 0, 1, 1}});
    return;
  }
  // Some two milliseconds to make.
  constexpr int band_pixels = 1 << 19;
  const int band_rows = std::max(1, band_pixels / kept.w);
  const int end = kept.y + kept.h;
  for (int top = kept.y; top < end; top += band_rows) {
    const int bottom = std::min(top + band_rows, end);
    const int held_top = std::max(top - 1, kept.y);
    const int held_bottom = std::min(bottom + 1, end);
    bands_.push_back({{},
                      rows(top, bottom),
                      rows(held_top, held_bottom),
                      {0, held_top - kept.y, kept.w, held_bottom - held_top}});
  }
}

std::size_t TrimmedImage::texture_bytes() const {
  std::size_t bytes = 0;
  for (const Band& band : bands_) {
    if (band.texture) bytes += static_cast<std::size_t>(band.source.w * band.source.h) * 4;
  }
  return bytes;
}

std::size_t TrimmedImage::upload_band(SDL_Renderer* renderer, const SDL_Surface& surface) {
  if (uploaded_) return 0;
  Band& band = bands_[bands_done_];
  const SDL_Rect& source = band.source;
  band.texture.reset(
      SDL_CreateTexture(renderer, upload_format, SDL_TEXTUREACCESS_STATIC, source.w, source.h));
  if (!band.texture) fail_with_sdl_error("cannot make a texture");
  SDL_SetTextureScaleMode(band.texture.get(), SDL_ScaleModeLinear);
  SDL_UpdateTexture(band.texture.get(), nullptr, row_of(surface, source.y, source.x).data(),
                    surface.pitch);
  uploaded_ = ++bands_done_ == bands_.size();
  return static_cast<std::size_t>(source.w * source.h) * 4;
}

}  // namespace hosts
