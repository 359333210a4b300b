#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/basics.h"
#include "platform/graphics.h"

namespace engine {

// Images have twice the pixels that they take up in the view, so they stay sharp on large screens.
inline constexpr int image_pixels_per_unit = 2;

struct Texture {
  Texture(std::string name, std::unique_ptr<platform::Image> image);

  std::string name;  // the file's name, or the text that it shows
  std::unique_ptr<platform::Image> image;
  Size size;  // in the view, at scale 1
};

using TexturePtr = std::shared_ptr<const Texture>;

// Loads each image once for as long as something holds it, so that the scenes that share an image
// share its memory too.
class TextureCache {
 public:
  explicit TextureCache(platform::Graphics& graphics) : graphics_(graphics) {}

  TexturePtr get(const std::string& file);
  // Of the images that nothing holds any longer.
  void release_unused();
  // Not cached.
  Texture render_text(const std::string& text, const std::string& font_file, int font_size);

 private:
  platform::Graphics& graphics_;
  std::map<std::string, TexturePtr> textures_;
};

}  // namespace engine
