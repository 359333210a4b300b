#pragma once

#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <utility>

#include "hosts/sdl/image_file.h"
#include "hosts/sdl/image_loader.h"
#include "hosts/sdl/sdl_support.h"
#include "platform/graphics.h"
#include "platform/services.h"

namespace hosts {

// Draws with an SDL renderer, which must outlive this, and this its images. A file that cannot be
// loaded throws, naming it: at once if it is missing, and at the latest when it is first drawn if
// it cannot be decoded. What libpng finds amiss in a file that it reads all the same goes to the
// log.
class SdlGraphics final : public platform::Graphics {
 public:
  SdlGraphics(SDL_Renderer* renderer, std::filesystem::path resources, platform::Log& log);
  // Images load before there is a renderer, but drawing waits for one. So the first scene's
  // images decode while the window opens.
  SdlGraphics(std::filesystem::path resources, platform::Log& log)
      : SdlGraphics(nullptr, std::move(resources), log) {}
  void set_renderer(SDL_Renderer* renderer) { renderer_ = renderer; }
  ~SdlGraphics() override;

  std::unique_ptr<platform::Image> load_image(const std::string& file) override;
  std::unique_ptr<platform::Image> render_text(const std::string& text,
                                               const std::string& font_file,
                                               int pixel_height) override;
  // Leaves presenting to the caller.
  void draw(const platform::Frame& frame) override;
  // Uploads every image that is still loading.
  void finish_loading() { loader_.finish_all(renderer_); }

 private:
  void draw_patch(const platform::Patch& patch, const platform::Transform& view_to_output);

  SDL_Renderer* renderer_;
  std::filesystem::path resources_;
  std::map<std::pair<std::string, int>, Owned<TTF_Font, TTF_CloseFont>> fonts_;
  ImageLoader loader_;
};

// From a view, whose y points up, to all of the renderer's output, whose y points down.
platform::Transform view_to_output(platform::Size view, SDL_Renderer* renderer);

// Fills the outline with the texture, which holds the `content` of the image's unit square.
void fill_outline(SDL_Renderer* renderer, SDL_Texture* texture, const platform::Rect& content,
                  const platform::Polygon& outline, const platform::Transform& to_output,
                  std::uint8_t opacity);

}  // namespace hosts
