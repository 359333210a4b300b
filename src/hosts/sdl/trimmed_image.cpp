/*
 * Brings an image's kept pixels into its texture, in one call or over several. For the latter, the
 * first upload_step makes an unfilled texture and each later one copies a band, with rows_done_
 * carrying the progress until uploaded_ is set.
 */
#include "hosts/sdl/trimmed_image.h"

#include <algorithm>

#include "hosts/sdl/image_loader.h"

namespace hosts {

TrimmedImage::~TrimmedImage() {
  loader_.forget(*this);
}

void TrimmedImage::upload_step(SDL_Renderer* renderer, const Coverage& coverage,
                               SDL_Surface* pixels, bool at_once, const std::string& name) {
  if (uploaded_) return;
  if (!pixels) {
    uploaded_ = true;  // all clear
    return;
  }
  // An image begun in bands goes on in bands, even if at_once is set by now, so one call may not
  // finish it.
  if (texture_) return fill_band(*pixels, name);

  start(coverage);
  // A frame waits for it: spreading it over steps would keep no frame smooth.
  if (at_once) {
    texture_.reset(SDL_CreateTextureFromSurface(renderer, pixels));
    uploaded_ = true;
  } else {
    texture_.reset(
        SDL_CreateTexture(renderer, upload_format, SDL_TEXTUREACCESS_STATIC, pixels->w, pixels->h));
  }
  if (!texture_) fail_with_sdl_error("cannot make a texture of " + name, "the renderer refused it");
  SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeLinear);
}

void TrimmedImage::start(const Coverage& coverage) {
  const SDL_Rect& kept = coverage.kept;
  opaque_ = coverage.opaque;
  const auto to_unit = [size = pixels()](int x, int y) {
    return platform::Vec2{static_cast<float>(x) / size.width,
                          1 - static_cast<float>(y) / size.height};
  };
  // Rows count downwards but the unit square's y points up, so the lower edge gives the minimum.
  // In a 100 × 100 image, kept {10, 20, 50, 40} becomes (0.1, 0.4) to (0.6, 0.8).
  content_ = {to_unit(kept.x, kept.y + kept.h), to_unit(kept.x + kept.w, kept.y)};
}

void TrimmedImage::fill_band(const SDL_Surface& pixels, const std::string& name) {
  // Some two milliseconds to copy.
  constexpr int band_pixels = 1 << 19;
  // At a width of 2048 a band has 256 rows, so 600 rows go as 256, 256 and 88.
  const int rows = std::min(std::max(1, band_pixels / pixels.w), pixels.h - rows_done_);
  const SDL_Rect band{0, rows_done_, pixels.w, rows};
  if (SDL_UpdateTexture(texture_.get(), &band, row_of(pixels, rows_done_).data(), pixels.pitch)) {
    fail_with_sdl_error("cannot fill the texture of " + name, "the renderer refused it");
  }
  rows_done_ += rows;
  uploaded_ = rows_done_ == pixels.h;
}

}  // namespace hosts
