#pragma once

#include <filesystem>

#include "platform/graphics.h"

namespace hosts {

// Draws nothing, and reads only the images' sizes: the game needs no more, and it is far quicker.
// A file that is missing or no PNG throws, naming it.
class BlindGraphics : public platform::Graphics {
 public:
  explicit BlindGraphics(std::filesystem::path resources) : resources_(std::move(resources)) {}

  std::unique_ptr<platform::Image> load_image(const std::string& file) override;
  std::unique_ptr<platform::Image> render_text(const std::string& text,
                                               const std::string& font_file,
                                               int pixel_height) override;
  void draw(const platform::Frame&) override {}

 private:
  std::filesystem::path resources_;
};

}  // namespace hosts
