#include <SDL_image.h>
#include <gmock/gmock.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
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

// Rows of changing colour within a clear margin, tall enough to be filled in several bands, so that
// a band out of place shows.
OwnedSurface stripes(int width = tests::width, int height = tests::height) {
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

// As some drawing programs save them: rows in seven passes, which cannot be read one at a time.
void save_interlaced(const SDL_Surface& picture, const std::filesystem::path& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.w), static_cast<png_uint_32>(picture.h),
               8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows;
  for (int y = 0; y < picture.h; ++y) {
    rows.push_back(static_cast<png_bytep>(picture.pixels) + y * picture.pitch);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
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
TEST_F(ImageLoading, ALargeImageShowsWholeAsSoonAsItIsDrawn) {
  const hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(folder / "");
  const auto image = graphics.load_image("stripes.png");
  EXPECT_EQ(image->pixels(), (Size{1200, 1800}));

  graphics.set_renderer(screen.renderer());
  graphics.draw(showing(*image));
  EXPECT_LT(differing_share(*screen.picture(), *drawn_whole()), 0.01);
}

TEST_F(ImageLoading, AnInterlacedImageShowsAsTheOthersDo) {
  save_interlaced(*stripes(), folder / "interlaced.png");
  const hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(screen.renderer(), folder / "");
  const auto image = graphics.load_image("interlaced.png");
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

// A software renderer of the size of the stripes, which draws textures at their own size,
// unfiltered, so that what it shows of one is the texture's own pixels.
class TextureReader {
 public:
  TextureReader()
      : canvas_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888)),
        renderer_(SDL_CreateSoftwareRenderer(canvas_.get())) {}

  SDL_Renderer* renderer() const { return renderer_.get(); }

  // Its pixels, as rows of its width.
  std::vector<std::vector<Uint32>> rows(SDL_Texture* texture) {
    SDL_Rect place{};
    SDL_QueryTexture(texture, nullptr, nullptr, &place.w, &place.h);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer(), texture, nullptr, &place);
    SDL_RenderFlush(renderer());
    return rows_of(*canvas_, place);
  }

  static std::vector<std::vector<Uint32>> rows_of(const SDL_Surface& surface, SDL_Rect area) {
    std::vector<std::vector<Uint32>> rows;
    for (int y = area.y; y < area.y + area.h; ++y) {
      const auto* row = static_cast<const Uint32*>(surface.pixels) + y * surface.pitch / 4;
      rows.emplace_back(row + area.x, row + area.x + area.w);
    }
    return rows;
  }

 private:
  OwnedSurface canvas_;
  hosts::OwnedRenderer renderer_;
};

// The place of a unit square's corner in the image's pixels.
SDL_Point pixel_at(platform::Vec2 unit) {
  return {static_cast<int>(std::lround(unit.x * width)),
          static_cast<int>(std::lround((1 - unit.y) * height))};
}

// Made at once for a frame that waits for it, or filled band by band beside frames, the one texture
// holds every kept row in its place. In bands it is uploaded, and so shown, only with the last.
TEST_F(ImageLoading, AnImageFillsOneTextureWithItsKeptPixels) {
  for (const bool waited_for : {true, false}) {
    SCOPED_TRACE(waited_for ? "waited for" : "in bands");
    TextureReader reader;
    hosts::ImageLoader loader;
    const auto image = loader.adopt(stripes());
    if (waited_for) {
      loader.finish(reader.renderer(), *image);
    } else {
      int steps = 0;
      for (; !image->is_uploaded(); ++steps) loader.upload_for(reader.renderer(), {});
      EXPECT_GE(steps, 5) << "its texture, and then bands";
    }
    ASSERT_TRUE(image->is_uploaded());

    // All that is inked, and a clear rim.
    const SDL_Rect kept{margin - 1, margin - 1, width - 2 * margin + 2, height - 2 * margin + 2};
    const SDL_Point top_left = pixel_at({image->content().min.x, image->content().max.y});
    const SDL_Point bottom_right = pixel_at({image->content().max.x, image->content().min.y});
    EXPECT_EQ(top_left.x, kept.x);
    EXPECT_EQ(top_left.y, kept.y);
    EXPECT_EQ(bottom_right.x, kept.x + kept.w);
    EXPECT_EQ(bottom_right.y, kept.y + kept.h);

    const auto filled = reader.rows(image->texture());
    const auto wanted = TextureReader::rows_of(*stripes(), kept);
    ASSERT_EQ(filled.size(), wanted.size());
    for (std::size_t y = 0; y < filled.size(); ++y) ASSERT_EQ(filled[y], wanted[y]) << "row " << y;
  }
}

// Decoded pixels that wait for their upload are held to a bound, but for one image, which may be
// larger. Each image gives back its pixels once it is uploaded, and at once when it goes.
TEST_F(ImageLoading, DecodedPixelsStayWithinTheirBound) {
  const OwnedSurface small = stripes(width / 2, height / 2);
  IMG_SavePNG(small.get(), (folder / "small.png").c_str());
  const hosts::Offscreen screen(view);
  hosts::ImageLoader loader;
  const std::size_t bound = hosts::ImageLoader::pixel_bytes_to_hold;
  const auto kept_bytes = [](int w, int h) {
    return static_cast<std::size_t>((w - 2 * margin + 2) * (h - 2 * margin + 2)) * 4;
  };

  std::vector<std::unique_ptr<hosts::TrimmedImage>> images;
  for (int i = 0; i < 12; ++i) images.push_back(loader.load(folder / "small.png"));
  const std::size_t held = loader.settled_pixel_bytes();
  EXPECT_LE(held, bound);
  EXPECT_GE(held, 2 * kept_bytes(width / 2, height / 2)) << "decodes ahead";
  images.clear();
  EXPECT_EQ(loader.settled_pixel_bytes(), 0u);

  // These are too large to decode side by side.
  for (int i = 0; i < 4; ++i) images.push_back(loader.load(folder / "stripes.png"));
  EXPECT_EQ(loader.settled_pixel_bytes(), kept_bytes(width, height));
  loader.finish(screen.renderer(), *images[0]);
  EXPECT_EQ(loader.settled_pixel_bytes(), kept_bytes(width, height)) << "the next one's alone";

  images.resize(1);  // a decoded one, and others waiting
  EXPECT_EQ(loader.settled_pixel_bytes(), 0u);

  // Those that the next frame is sure to show, such as the first scene's, do decode side by side.
  images.clear();
  for (int i = 0; i < 3; ++i) {
    images.push_back(loader.load(folder / "stripes.png", hosts::ImageLoader::Need::next_frame));
  }
  EXPECT_EQ(loader.settled_pixel_bytes(), 3 * kept_bytes(width, height));
  images.push_back(loader.load(folder / "small.png"));
  loader.finish_all(screen.renderer());
  EXPECT_TRUE(std::ranges::all_of(images, [](const auto& image) { return image->is_uploaded(); }));
  EXPECT_EQ(loader.settled_pixel_bytes(), 0u);
}

}  // namespace
}  // namespace tests
