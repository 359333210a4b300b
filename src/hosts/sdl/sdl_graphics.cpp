#include "hosts/sdl/sdl_graphics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "hosts/sdl/resource_file.h"
#include "hosts/sdl/trimmed_image.h"

namespace hosts {

using platform::Patch;
using platform::Rect;
using platform::Transform;
using platform::Vec2;

namespace {

const TrimmedImage& image_of(const Patch& patch) {
  return static_cast<const TrimmedImage&>(*patch.image);
}

bool needs_no_blending(const Patch& patch) {
  return image_of(patch).is_opaque() && patch.opacity == SDL_ALPHA_OPAQUE;
}

bool hides_all_behind(const Patch& patch, platform::Size view) {
  const bool upright = patch.to_view.x_axis.y == 0 && patch.to_view.y_axis.x == 0;
  const Rect covered = patch.to_view.bounds_of(platform::unit_square);
  return needs_no_blending(patch) && upright && patch.outline == corners(platform::unit_square) &&
         covered.contains({0, 0}) && covered.contains({view.width, view.height});
}

// SDL's software renderer overflows on large triangles, and tears their textures.
int splits_needed(SDL_Renderer* renderer, const Rect& output) {
  constexpr float longest_safe_side = 256;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return 0;
  const Vec2 extent = output.max - output.min;
  int splits = 0;
  for (float side = std::max(extent.x, extent.y); side > longest_safe_side; side /= 2) ++splits;
  return splits;
}

// Each split halves the sides.
void split_triangle(Vec2 a, Vec2 b, Vec2 c, int splits, const auto& use) {
  if (splits == 0) return use(a, b, c);
  const Vec2 ab = (a + b) * 0.5f;
  const Vec2 bc = (b + c) * 0.5f;
  const Vec2 ca = (c + a) * 0.5f;
  split_triangle(a, ab, ca, splits - 1, use);
  split_triangle(ab, b, bc, splits - 1, use);
  split_triangle(ca, bc, c, splits - 1, use);
  split_triangle(ab, bc, ca, splits - 1, use);
}

}  // namespace

Transform view_to_output(platform::Size view, SDL_Renderer* renderer) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  const Vec2 output{static_cast<float>(width), static_cast<float>(height)};
  return {{output.x / view.width, 0}, {0, -output.y / view.height}, {0, output.y}};
}

void fill_outline(SDL_Renderer* renderer, SDL_Texture* texture, const Rect& content,
                  const platform::Polygon& outline, const Transform& to_output,
                  std::uint8_t opacity) {
  const Vec2 extent = content.max - content.min;
  const auto vertex = [&](Vec2 corner) -> SDL_Vertex {
    const Vec2 at = to_output.apply(corner);
    return {{at.x, at.y},
            {255, 255, 255, opacity},
            {std::clamp((corner.x - content.min.x) / extent.x, 0.0f, 1.0f),
             std::clamp((content.max.y - corner.y) / extent.y, 0.0f, 1.0f)}};
  };
  const auto fill = [&](Vec2 a, Vec2 b, Vec2 c) {
    const SDL_Vertex triangle[] = {vertex(a), vertex(b), vertex(c)};
    SDL_RenderGeometry(renderer, texture, triangle, 3, nullptr, 0);
  };
  const int splits = splits_needed(renderer, to_output.bounds_of(content));
  for (std::size_t i = 2; i < outline.size(); ++i) {
    split_triangle(outline[0], outline[i - 1], outline[i], splits, fill);
  }
}

SdlGraphics::SdlGraphics(SDL_Renderer* renderer, std::filesystem::path resources,
                         platform::Log& log)
    : renderer_(renderer), resources_(std::move(resources)), loader_(log) {
  if (TTF_Init() != 0) fail_with_sdl_error("cannot start the font library", "it would not start");
}

SdlGraphics::~SdlGraphics() {
  fonts_.clear();
  TTF_Quit();
}

std::unique_ptr<platform::Image> SdlGraphics::load_image(const std::string& file) {
  // Before there is a window, they are the first frame's, which waits for them all.
  return loader_.load(resources_ / file,
                      renderer_ ? ImageLoader::Need::later : ImageLoader::Need::next_frame);
}

std::unique_ptr<platform::Image> SdlGraphics::render_text(const std::string& text,
                                                          const std::string& font_file,
                                                          int pixel_height) {
  const std::filesystem::path path = resources_ / font_file;
  auto& font = fonts_[{font_file, pixel_height}];
  // It closes its source, whether it can read a font there or not.
  if (!font) font.reset(TTF_OpenFontRW(open_resource_for_sdl(path), SDL_TRUE, pixel_height));
  if (!font) fail_with_sdl_error("cannot load " + path.string(), "it is no font that can be read");

  // Measured before it is drawn: the glyphs of a font whose units per em, ascent or advances are
  // absurd come out a hundred times too large, and their surface would take gigabytes. No text
  // that the window can show is larger than a picture may be.
  std::string what = "the text \"" + text + "\" in " + path.string();
  int width = 0;
  int height = 0;
  if (TTF_SizeUTF8(font.get(), text.c_str(), &width, &height) != 0) {
    fail_with_sdl_error("cannot measure " + what, "its glyphs cannot be read");
  }
  if (std::max(width, height) > static_cast<int>(largest_picture_side)) {
    throw std::runtime_error(
        "cannot write " + what + ": at a size of " + std::to_string(pixel_height) +
        " it measures " + std::to_string(width) + " × " + std::to_string(height) +
        " pixels, larger than a text may be, " + std::to_string(largest_picture_side) + " a side");
  }
  OwnedSurface line(TTF_RenderUTF8_Blended(font.get(), text.c_str(), {255, 255, 255, 255}));
  if (!line) fail_with_sdl_error("cannot write " + what, "out of memory");
  return loader_.adopt(std::move(line), std::move(what));
}

void SdlGraphics::draw(const platform::Frame& frame) {
  // The driver keeps the textures that it drew last until it draws again. So that it gives back
  // those of images that went before new ones are made, a point goes first, which the frame covers.
  if (loader_.take_whether_any_went()) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderDrawPoint(renderer_, 0, 0);
    SDL_RenderFlush(renderer_);
  }
  // Mostly this frame's share of the images that are yet to be shown.
  constexpr auto upload_time = std::chrono::milliseconds(2);
  loader_.upload_for(renderer_, upload_time);
  // Those that it waits for decode side by side, the lowest first.
  for (auto patch = frame.patches.rbegin(); patch != frame.patches.rend(); ++patch) {
    if (!image_of(*patch).is_uploaded()) loader_.need(image_of(*patch));
  }
  for (const Patch& patch : frame.patches) {
    if (!image_of(patch).is_uploaded()) loader_.finish(renderer_, image_of(patch));
  }

  if (frame.patches.empty() || !hides_all_behind(frame.patches.front(), frame.view)) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
  }

  const Transform to_output = view_to_output(frame.view, renderer_);
  for (const Patch& patch : frame.patches) draw_patch(patch, to_output);

  if (frame.darkness > 0) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0,
                           static_cast<Uint8>(std::lround(frame.darkness * 255)));
    SDL_RenderFillRect(renderer_, nullptr);
  }
}

void SdlGraphics::draw_patch(const Patch& patch, const Transform& view_to_output) {
  const SDL_BlendMode blending =
      needs_no_blending(patch) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  const TrimmedImage& image = image_of(patch);
  if (!image.texture()) return;
  SDL_SetTextureBlendMode(image.texture(), blending);
  fill_outline(renderer_, image.texture(), image.content(), clip(patch.outline, image.content()),
               view_to_output * patch.to_view, patch.opacity);
}

}  // namespace hosts
