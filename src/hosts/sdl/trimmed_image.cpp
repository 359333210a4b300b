#include "hosts/sdl/trimmed_image.h"

#include <algorithm>

#include "hosts/sdl/image_loader.h"

namespace hosts {

TrimmedImage::~TrimmedImage() {
  if (loader_) loader_->forget(*this);
}

void TrimmedImage::start_upload(SDL_Renderer* renderer, const Coverage& coverage) {
  const SDL_Rect& kept = coverage.kept;
  uploaded_ = SDL_RectEmpty(&kept);
  if (uploaded_) return;
  opaque_ = coverage.opaque;
  const auto to_unit = [size = pixels()](int x, int y) {
    return platform::Vec2{static_cast<float>(x) / size.width,
                          1 - static_cast<float>(y) / size.height};
  };
  content_ = {to_unit(kept.x, kept.y + kept.h), to_unit(kept.x + kept.w, kept.y)};
  // One pixel, stretched, does for a veil over the whole screen.
  const int width = coverage.one_colour ? 1 : kept.w;
  const int height = coverage.one_colour ? 1 : kept.h;
  texture_.reset(
      SDL_CreateTexture(renderer, upload_format, SDL_TEXTUREACCESS_STATIC, width, height));
  if (!texture_) fail_with_sdl_error("cannot make a texture");
  SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeLinear);
}

void TrimmedImage::upload_band(const SDL_Surface& pixels) {
  if (uploaded_) return;
  // Some two milliseconds to copy.
  constexpr int band_pixels = 1 << 19;
  const int rows = std::min(std::max(1, band_pixels / pixels.w), pixels.h - rows_done_);
  const SDL_Rect band{0, rows_done_, pixels.w, rows};
  if (SDL_UpdateTexture(texture_.get(), &band, row_of(pixels, rows_done_).data(), pixels.pitch)) {
    fail_with_sdl_error("cannot fill a texture");
  }
  rows_done_ += rows;
  uploaded_ = rows_done_ == pixels.h;
}

}  // namespace hosts
