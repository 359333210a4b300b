#include <SDL_image.h>
#include <gmock/gmock.h>

#include <vector>

#include "hosts/sdl/offscreen.h"
#include "hosts/sdl/sdl_graphics.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

using hosts::OwnedSurface;
using platform::Size;

constexpr Size view{300, 450};

// Rows of changing colour within a clear margin, tall enough to be loaded in several bands, so that
// a band out of place shows.
OwnedSurface stripes() {
  constexpr int width = 1200;
  constexpr int height = 1800;
  constexpr int margin = 10;
  OwnedSurface surface(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888));
  for (int y = 0; y < height; ++y) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < width; ++x) {
      const bool inked = x >= margin && x < width - margin && y >= margin && y < height - margin;
      const auto band = static_cast<Uint32>(y / 16);
      row[x] = inked ? 0xff000000 | (band * 53 % 256) << 16 | (band * 97 % 256) << 8 | x % 256 : 0;
    }
  }
  return surface;
}

platform::Frame showing(const platform::Image& image) {
  const platform::Transform over_view{{view.width, 0}, {0, view.height}, {}};
  return {.view = view, .patches = {{&image, corners(platform::unit_square), over_view}}};
}

// The share of pixels in which the two pictures differ by more than a little.
double differing_share(const SDL_Surface& a, const SDL_Surface& b) {
  int differing = 0;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) {
      const auto pixel = [&](const SDL_Surface& picture) {
        return static_cast<const Uint32*>(picture.pixels)[y * picture.pitch / 4 + x];
      };
      for (int shift : {0, 8, 16}) {
        const int channel_a = static_cast<int>(pixel(a) >> shift & 0xff);
        const int channel_b = static_cast<int>(pixel(b) >> shift & 0xff);
        if (std::abs(channel_a - channel_b) > 8) {
          ++differing;
          break;
        }
      }
    }
  }
  return static_cast<double>(differing) / (a.w * a.h);
}

class ImageLoading : public testing::Test {
 protected:
  ImageLoading() {
    const OwnedSurface picture = stripes();
    IMG_SavePNG(picture.get(), (folder / "stripes.png").c_str());
  }

  // The same picture as one texture, drawn as the game draws it.
  OwnedSurface drawn_whole() {
    hosts::Offscreen screen(view);
    const OwnedSurface picture = stripes();
    const hosts::OwnedTexture texture(
        SDL_CreateTextureFromSurface(screen.renderer(), picture.get()));
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    const platform::Image image({1200, 1800});
    const platform::Frame frame = showing(image);
    const platform::Patch& patch = frame.patches.front();
    hosts::fill_outline(screen.renderer(), texture.get(), platform::unit_square, patch.outline,
                        hosts::view_to_output(view, screen.renderer()) * patch.to_view, 255);
    return screen.picture();
  }

  ScratchFolder folder;
};

// As in the game, which loads its first images while its window opens.
TEST_F(ImageLoading, AnImageInBandsShowsAsTheWholeOneAsSoonAsItIsDrawn) {
  const hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(folder / "");
  const auto image = graphics.load_image("stripes.png");
  EXPECT_EQ(image->pixels(), (Size{1200, 1800}));

  graphics.set_renderer(screen.renderer());
  graphics.draw(showing(*image));
  EXPECT_LT(differing_share(*screen.picture(), *drawn_whole()), 0.01);
}

TEST_F(ImageLoading, ImagesLetGoOfBeforeTheyAreShownLeaveTheOthersWhole) {
  hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(screen.renderer(), folder / "");
  std::vector<std::unique_ptr<platform::Image>> images;
  for (int i = 0; i < 12; ++i) {
    images.push_back(graphics.load_image("stripes.png"));
    if (i % 3 != 2) images.back().reset();
  }

  for (const auto& image : images) {
    if (image) graphics.draw(showing(*image));
  }
  EXPECT_LT(differing_share(*screen.picture(), *drawn_whole()), 0.01);
}

TEST_F(ImageLoading, AFileThatCannotBeDecodedIsNamedWhenItIsFirstDrawn) {
  hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(screen.renderer(), folder / "");
  const std::string header = folder.read("stripes.png").substr(0, 24);
  folder.write("broken.png", header + "no pictures here");

  const auto broken = graphics.load_image("broken.png");
  EXPECT_EQ(broken->pixels(), (Size{1200, 1800}));
  EXPECT_THAT([&] { graphics.draw(showing(*broken)); },
              testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("broken.png")));
  EXPECT_THAT([&] { graphics.load_image("missing.png"); },
              testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("missing.png")));
}

}  // namespace
}  // namespace tests
