/*
 * Loads images by file name and shares them through a map, whose own reference keeps each one
 * alive until release_unused.
 */
#include "engine/texture_cache.h"

#include <utility>

namespace engine {

Texture::Texture(std::string name, std::unique_ptr<platform::Image> image)
    : name(std::move(name)), image(std::move(image)) {
  // The parameter has been moved from, so the member must be read.
  const Size pixels = this->image->pixels();
  size = {pixels.width / image_pixels_per_unit, pixels.height / image_pixels_per_unit};
}

TexturePtr TextureCache::get(const std::string& file) {
  TexturePtr& texture = textures_[file];
  if (!texture) texture = std::make_shared<const Texture>(file, graphics_.load_image(file));
  return texture;
}

void TextureCache::release_unused() {
  // A count of one is the map's own reference.
  std::erase_if(textures_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

Texture TextureCache::render_text(const std::string& text, const std::string& font_file,
                                  int font_size) {
  return {text, graphics_.render_text(text, font_file, font_size * image_pixels_per_unit)};
}

}  // namespace engine
