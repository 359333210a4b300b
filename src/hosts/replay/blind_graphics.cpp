#include "hosts/replay/blind_graphics.h"

#include <fstream>
#include <stdexcept>

#include "hosts/sdl/image_file.h"

namespace hosts {

std::unique_ptr<platform::Image> BlindGraphics::load_image(const std::string& file) {
  return std::make_unique<platform::Image>(png_size(resources_ / file));
}

// Nothing in the game depends on the size of a text.
std::unique_ptr<platform::Image> BlindGraphics::render_text(const std::string&,
                                                            const std::string& font_file, int) {
  const std::filesystem::path path = resources_ / font_file;
  if (!std::ifstream(path)) throw std::runtime_error("cannot load " + path.string());
  return std::make_unique<platform::Image>(platform::Size{});
}

}  // namespace hosts
