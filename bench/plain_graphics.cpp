/*
 * Draws each patch of a frame in the order given, from one whole texture per image. Loading makes
 * the textures and drawing casts the images back to reach them, so a frame must hold only images
 * that load_image of this class made.
 */
#include "plain_graphics.h"

#include "hosts/sdl/image_file.h"
#include "hosts/sdl/sdl_graphics.h"

namespace bench {
namespace {

struct WholeImage final : platform::Image {
  WholeImage(SDL_Renderer* renderer, SDL_Surface* surface)
      : Image({static_cast<float>(surface->w), static_cast<float>(surface->h)}),
        texture(SDL_CreateTextureFromSurface(renderer, surface)) {
    if (!texture) hosts::fail_with_sdl_error("cannot make a texture", "the renderer refused it");
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  }

  // SDL destroys a renderer's textures along with it, so the image must go before its renderer.
  hosts::OwnedTexture texture;
};

}  // namespace

std::unique_ptr<platform::Image> PlainGraphics::load_image(const std::string& file) {
  // The surface is a temporary that lives to the end of this statement, long enough for the
  // constructor to copy its pixels into the texture.
  return std::make_unique<WholeImage>(renderer_, hosts::load_surface(resources_ / file).get());
}

std::unique_ptr<platform::Image> PlainGraphics::render_text(const std::string&, const std::string&,
                                                            int) {
  return std::make_unique<platform::Image>(platform::Size{});
}

void PlainGraphics::draw(const platform::Frame& frame) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  const platform::Transform to_output = hosts::view_to_output(frame.view, renderer_);
  for (const platform::Patch& patch : frame.patches) {
    // The cast is to a reference, so an image of another type, such as the blank of render_text,
    // throws std::bad_cast.
    hosts::fill_outline(renderer_, dynamic_cast<const WholeImage&>(*patch.image).texture.get(),
                        platform::unit_square, patch.outline, to_output * patch.to_view,
                        patch.opacity);
  }
}

}  // namespace bench
