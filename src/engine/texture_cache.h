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

// Loads each image once and keeps it: all of a small game's images fit in memory, and so no scene
// waits for a file twice.
class TextureCache {
 public:
  explicit TextureCache(platform::Graphics& graphics) : graphics_(graphics) {}

  const Texture& get(const std::string& file);
  // Not cached.
  Texture render_text(const std::string& text, const std::string& font_file, int font_size);

 private:
  platform::Graphics& graphics_;
  std::map<std::string, Texture> textures_;
};

}  // namespace engine
