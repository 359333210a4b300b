#pragma once

#include <string>

#include "hosts/sdl/kept_rows.h"
#include "platform/graphics.h"

namespace hosts {

class ImageLoader;

// An image on the graphics card, without its clear margins. Filling pixels is nearly all that a
// frame costs, and several of the screen-sized images are mostly clear.
//
// Each is one texture, since the software rasterizer pays again at every seam between two. One
// that a frame waits for is made with all its pixels at once. Any other is filled a band of rows at
// a time, so that filling fits beside a frame, and shows only once it is whole.
class TrimmedImage final : public platform::Image {
 public:
  // The loader fills it in later. Until then only its size is known.
  TrimmedImage(platform::Size pixels, ImageLoader& loader) : Image(pixels), loader_(loader) {}
  TrimmedImage(const TrimmedImage&) = delete;
  TrimmedImage& operator=(const TrimmedImage&) = delete;
  ~TrimmedImage() override;

  bool is_uploaded() const { return uploaded_; }
  // Null if the whole image is clear.
  SDL_Texture* texture() const { return texture_.get(); }
  // What of the image's unit square the texture holds.
  const platform::Rect& content() const { return content_; }
  bool is_opaque() const { return opaque_; }

  // From the kept pixels, in upload format: the texture with all of them, or its next band. `name`
  // says what the image is, for errors.
  void upload_step(SDL_Renderer* renderer, const Coverage& coverage, SDL_Surface* pixels,
                   bool at_once, const std::string& name);

 private:
  void start(const Coverage& coverage);
  void fill_band(const SDL_Surface& pixels, const std::string& name);

  ImageLoader& loader_;
  OwnedTexture texture_;
  platform::Rect content_;
  bool opaque_ = false;
  int rows_done_ = 0;
  bool uploaded_ = false;
};

}  // namespace hosts
