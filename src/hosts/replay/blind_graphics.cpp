#include "hosts/replay/blind_graphics.h"

#include "hosts/sdl/image_file.h"
#include "hosts/sdl/resource_file.h"

namespace hosts {

std::unique_ptr<platform::Image> BlindGraphics::load_image(const std::string& file) {
  return std::make_unique<platform::Image>(png_size(resources_ / file));
}

// Nothing in the game depends on the size of a text.
std::unique_ptr<platform::Image> BlindGraphics::render_text(const std::string&,
                                                            const std::string& font_file, int) {
  open_resource(resources_ / font_file);  // throws where the game would
  return std::make_unique<platform::Image>(platform::Size{});
}

}  // namespace hosts
