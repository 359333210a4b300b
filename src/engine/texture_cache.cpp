#include "engine/texture_cache.h"

#include <utility>

namespace engine {

Texture::Texture(std::string name, std::unique_ptr<platform::Image> image)
    : name(std::move(name)), image(std::move(image)) {
  const Size pixels = this->image->pixels();
  size = {pixels.width / image_pixels_per_unit, pixels.height / image_pixels_per_unit};
}

const Texture& TextureCache::get(const std::string& file) {
  if (const auto found = textures_.find(file); found != textures_.end()) return found->second;
  return textures_.try_emplace(file, file, graphics_.load_image(file)).first->second;
}

Texture TextureCache::render_text(const std::string& text, const std::string& font_file,
                                  int font_size) {
  return {text, graphics_.render_text(text, font_file, font_size * image_pixels_per_unit)};
}

}  // namespace engine
