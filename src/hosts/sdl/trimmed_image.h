#pragma once

#include <vector>

#include "hosts/sdl/coverage.h"
#include "platform/graphics.h"

namespace hosts {

class ImageLoader;

// An image on the graphics card, without its clear margins. Filling pixels is nearly all that a
// frame costs, and several of the screen-sized images are mostly clear.
//
// A large one comes in bands, each its own texture, since the driver takes as long to make a
// texture as its size: one at a time, they fit beside a frame.
class TrimmedImage final : public platform::Image {
 public:
  struct Band {
    OwnedTexture texture;
    platform::Rect shown;  // of the image's unit square
    platform::Rect held;   // the same and a row on either side, for filtering across the seam
    SDL_Rect source;       // of the kept pixels
  };

  // The loader fills it in later. Until then only its size is known.
  TrimmedImage(platform::Size pixels, ImageLoader& loader) : Image(pixels), loader_(&loader) {}
  TrimmedImage(const TrimmedImage&) = delete;
  TrimmedImage& operator=(const TrimmedImage&) = delete;
  ~TrimmedImage() override;

  bool is_uploaded() const { return uploaded_; }
  // None if the whole image is clear.
  const std::vector<Band>& bands() const { return bands_; }
  bool is_opaque() const { return opaque_; }

  // From the kept pixels, a band at a time.
  void start_upload(const Coverage& coverage);
  // Returns the bytes of the texture that it made.
  std::size_t upload_band(SDL_Renderer* renderer, const SDL_Surface& pixels);
  std::size_t texture_bytes() const;

 private:
  ImageLoader* loader_ = nullptr;
  std::vector<Band> bands_;
  bool opaque_ = false;
  std::size_t bands_done_ = 0;
  bool uploaded_ = false;
};

}  // namespace hosts
