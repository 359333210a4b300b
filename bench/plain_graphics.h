#pragma once

#include "hosts/sdl/sdl_support.h"
#include "platform/graphics.h"

namespace bench {

// The yardstick: clears, then draws every image of the frame with its margins, and blended.
class PlainGraphics final : public platform::Graphics {
 public:
  PlainGraphics(SDL_Renderer* renderer, std::filesystem::path resources)
      : renderer_(renderer), resources_(std::move(resources)) {}

  std::unique_ptr<platform::Image> load_image(const std::string& file) override;
  // Levels show no text, so this is a blank.
  std::unique_ptr<platform::Image> render_text(const std::string&, const std::string&,
                                               int) override;
  void draw(const platform::Frame& frame) override;
  // Its images are made as they are asked for.
  void finish_loading() {}

 private:
  SDL_Renderer* renderer_;
  std::filesystem::path resources_;
};

}  // namespace bench
