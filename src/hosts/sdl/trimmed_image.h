#pragma once

#include "hosts/sdl/sdl_support.h"
#include "platform/graphics.h"

namespace hosts {

// An image on the graphics card, without its clear margins. Filling pixels is nearly all that a
// frame costs, and several of the screen-sized images are mostly clear.
class TrimmedImage final : public platform::Image {
 public:
  TrimmedImage(SDL_Renderer* renderer, SDL_Surface* surface);

  // Null if the whole image is clear.
  SDL_Texture* texture() const { return texture_.get(); }
  // The part of the image's unit square that the texture holds.
  const platform::Rect& content() const { return content_; }
  bool is_opaque() const { return opaque_; }

 private:
  OwnedTexture texture_;
  platform::Rect content_;
  bool opaque_ = false;
};

}  // namespace hosts
