#include <SDL_image.h>
#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "hosts/sdl/image_loader.h"
#include "hosts/sdl/offscreen.h"
#include "hosts/sdl/sdl_graphics.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

using hosts::OwnedSurface;
using platform::Size;

constexpr Size view{300, 450};

constexpr int width = 1200;
constexpr int height = 1800;
constexpr int margin = 10;

// Rows of changing colour within a clear margin, tall enough to be loaded in several bands, so that
// a band out of place shows.
OwnedSurface stripes() {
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

// Draws textures at their own size, unfiltered, into pixels in the format in which they were made.
class TextureReader {
 public:
  TextureReader()
      : canvas_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888)),
        renderer_(SDL_CreateSoftwareRenderer(canvas_.get())) {}

  SDL_Renderer* renderer() const { return renderer_.get(); }

  // Its row, of its width.
  std::vector<Uint32> row(SDL_Texture* texture, int y) {
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    const SDL_Rect place{0, 0, w, h};
    SDL_RenderCopy(renderer(), texture, nullptr, &place);
    SDL_RenderFlush(renderer());
    const auto* pixels = static_cast<const Uint32*>(canvas_->pixels) + y * canvas_->pitch / 4;
    return {pixels, pixels + w};
  }

 private:
  OwnedSurface canvas_;
  hosts::OwnedRenderer renderer_;
};

std::vector<Uint32> row_of_stripes(int y, int x, int w) {
  static const OwnedSurface picture = stripes();
  const auto* pixels = static_cast<const Uint32*>(picture->pixels) + y * picture->pitch / 4 + x;
  return {pixels, pixels + w};
}

// The rows of the whole image from the top, as a unit square's height from the bottom.
int row_at(float unit_y) {
  return static_cast<int>(std::lround((1 - unit_y) * height));
}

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

// Filtering across a seam reads the row beyond it, so a band holds the rows on either side of each
// of its seams, just as they are in the file.
TEST_F(ImageLoading, BandsHoldTheirRowsAndOneMoreAcrossEachSeam) {
  TextureReader reader;
  hosts::ImageLoader loader;
  const auto image = loader.load(folder / "stripes.png");
  loader.finish(reader.renderer(), *image);
  const auto& bands = image->bands();
  ASSERT_GT(bands.size(), 2u);

  constexpr int kept_top = margin - 1;  // and a clear rim
  for (std::size_t k = 0; k < bands.size(); ++k) {
    SCOPED_TRACE("band " + std::to_string(k));
    const auto& band = bands[k];
    const int first = kept_top + band.source.y;
    const int end = first + band.source.h;
    EXPECT_EQ(row_at(band.held.max.y), first);
    EXPECT_EQ(row_at(band.held.min.y), end);
    EXPECT_EQ(first, k == 0 ? row_at(band.shown.max.y) : row_at(band.shown.max.y) - 1);
    EXPECT_EQ(end, k + 1 == bands.size() ? row_at(band.shown.min.y) : row_at(band.shown.min.y) + 1);
    if (k > 0) {
      EXPECT_EQ(band.shown.max.y, bands[k - 1].shown.min.y) << "no gap, no overlap";
    }
    for (const int y : {first, end - 1}) {
      EXPECT_EQ(reader.row(band.texture.get(), y - first),
                row_of_stripes(y, margin - 1, band.source.w));
    }
  }
}

// Textures and the decoded pixels that wait for their upload share a bound, and each image that
// goes gives back what it held, uploaded or not.
TEST_F(ImageLoading, TexturesAndDecodedPixelsStayWithinTheirBound) {
  const hosts::Offscreen screen(view);
  hosts::ImageLoader loader;
  std::vector<std::unique_ptr<hosts::TrimmedImage>> images;
  for (int i = 0; i < 12; ++i) images.push_back(loader.load(folder / "stripes.png"));
  loader.settle();
  EXPECT_LE(loader.bytes_held(), hosts::ImageLoader::bytes_to_hold);
  EXPECT_GT(loader.bytes_held(), hosts::ImageLoader::bytes_to_hold / 2) << "decodes ahead";

  for (int i = 0; i < 3; ++i) loader.finish(screen.renderer(), *images[i]);
  const std::size_t texture_bytes = images[0]->texture_bytes();
  EXPECT_GT(texture_bytes, std::size_t{width * height * 3});
  // Decoded, decoding and waiting.
  images.resize(3);
  loader.settle();
  loader.upload_for(screen.renderer(), std::chrono::seconds(1));  // drops those decoded since
  EXPECT_EQ(loader.bytes_held(), 3 * texture_bytes);

  images.clear();
  EXPECT_EQ(loader.bytes_held(), 0u);
}

}  // namespace
}  // namespace tests
