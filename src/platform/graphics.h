#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace platform {

// What the game asks of the host's GL surface, in bits.
struct GlAttributes {
  int red_bits = 0;
  int green_bits = 0;
  int blue_bits = 0;
  int alpha_bits = 0;
  int depth_bits = 0;
  int stencil_bits = 0;

  bool operator==(const GlAttributes&) const = default;
};

// A host derives from this to keep the pixels in whatever form it draws from.
class Image {
 public:
  explicit Image(Size pixels) : pixels_(pixels) {}
  virtual ~Image() = default;

  Size pixels() const { return pixels_; }

 private:
  Size pixels_;
};

// A piece of an image, placed in the view. The whole image spans the unit square.
struct Patch {
  const Image* image = nullptr;
  Polygon outline;
  Transform to_view;
  std::uint8_t opacity = 255;
};

struct Frame {
  Size view;                   // to be stretched over the whole surface
  std::vector<Patch> patches;  // back to front, over black
  float darkness = 0;          // 0 to 1: black laid over it all
};

class Graphics {
 public:
  virtual ~Graphics() = default;

  // Neither returns null: the game cannot go on without its pictures, so a host that cannot
  // deliver one ends the run. An image's size must be known at once, its pixels only once a frame
  // shows it.
  virtual std::unique_ptr<Image> load_image(const std::string& file) = 0;
  virtual std::unique_ptr<Image> render_text(const std::string& text, const std::string& font_file,
                                             int pixel_height) = 0;

  virtual void draw(const Frame& frame) = 0;
};

}  // namespace platform
