#include <dlfcn.h>
#include <gmock/gmock.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sdl/image_file.h"
#include "hosts/sdl/image_loader.h"
#include "hosts/sdl/offscreen.h"
#include "hosts/sdl/resource_file.h"
#include "hosts/sdl/sdl_graphics.h"
#include "support/descriptors.h"
#include "support/listeners.h"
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

// A picture as libpng writes it. Its samples are one to a byte below eight bits, and two bytes,
// high first, at sixteen.
struct PngFile {
  int width = 0;
  int height = 0;
  int colour_type = PNG_COLOR_TYPE_RGBA;
  int depth = 8;
  bool interlaced = false;
  std::vector<std::vector<png_byte>> rows;
  std::vector<png_color> palette;
  std::vector<png_byte> palette_alpha;  // its tRNS
  std::optional<png_color_16> key;      // the tRNS of grey or RGB: the clear colour
  const char* text = nullptr;
};

void write_png(const PngFile& picture, const std::filesystem::path& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), picture.depth, picture.colour_type,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture.palette.empty()) {
    png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  }
  if (!picture.palette_alpha.empty() || picture.key) {
    png_set_tRNS(png, info, picture.palette_alpha.data(),
                 static_cast<int>(picture.palette_alpha.size()),
                 picture.key ? &*picture.key : nullptr);
  }
  png_text text{};
  if (picture.text) {
    text = {.compression = PNG_TEXT_COMPRESSION_NONE,
            .key = const_cast<char*>("Comment"),
            .text = const_cast<char*>(picture.text)};
    png_set_text(png, info, &text, 1);
  }
  std::vector<png_bytep> rows;
  for (const auto& row : picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, picture.depth < 8 ? PNG_TRANSFORM_PACKING : PNG_TRANSFORM_IDENTITY,
                nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// As some drawing programs save them: rows in seven passes, which cannot be read one at a time.
void save_interlaced(const SDL_Surface& picture, const std::filesystem::path& file) {
  PngFile png{.width = picture.w, .height = picture.h, .interlaced = true};
  for (int y = 0; y < picture.h; ++y) {
    const auto* row = static_cast<const png_byte*>(picture.pixels) + y * picture.pitch;
    png.rows.emplace_back(row, row + picture.w * 4);
  }
  write_png(png, file);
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
    hosts::save_png(*picture, folder / "stripes.png");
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
  WarningLog log;
};

// As in the game, which loads its first images while its window opens.
TEST_F(ImageLoading, ALargeImageShowsWholeAsSoonAsItIsDrawn) {
  const hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(folder / "", log);
  const auto image = graphics.load_image("stripes.png");
  EXPECT_EQ(image->pixels(), (Size{1200, 1800}));

  graphics.set_renderer(screen.renderer());
  graphics.draw(showing(*image));
  EXPECT_LT(differing_share(*screen.picture(), *drawn_whole()), 0.01);
}

TEST_F(ImageLoading, AnInterlacedImageShowsAsTheOthersDo) {
  save_interlaced(*stripes(), folder / "interlaced.png");
  const hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(screen.renderer(), folder / "", log);
  const auto image = graphics.load_image("interlaced.png");
  graphics.draw(showing(*image));
  EXPECT_LT(differing_share(*screen.picture(), *drawn_whole()), 0.01);
}

TEST_F(ImageLoading, ImagesLetGoOfBeforeTheyAreShownLeaveTheOthersWhole) {
  hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(screen.renderer(), folder / "", log);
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

// The bytes of a small picture of each colour, with a line of text.
std::string small_png(const ScratchFolder& folder, PngFile picture) {
  picture.width = 3;
  picture.height = 2;
  picture.text = "a line of text";
  const int samples = picture.colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : 4;
  if (samples == 1) picture.palette = {{10, 20, 30}, {40, 50, 60}};
  for (int y = 0; y < picture.height; ++y) {
    picture.rows.emplace_back(static_cast<std::size_t>(picture.width * samples), png_byte(y));
  }
  write_png(picture, folder / "small.png");
  return folder.read("small.png");
}

std::string big_endian(std::uint32_t number) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(number >> shift);
  return bytes;
}

std::string with_size(std::string png, std::uint32_t width, std::uint32_t height) {
  return png.replace(16, 8, big_endian(width) + big_endian(height));
}

// A chunk of a PNG file, with its checksum broken if it is to be damaged.
std::string chunk(std::string_view kind, std::string_view data, bool damaged = false) {
  const std::string named = std::string(kind).append(data);
  const auto checksum = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(named.data()), static_cast<uInt>(named.size())));
  return big_endian(static_cast<std::uint32_t>(data.size())) + named +
         big_endian(damaged ? ~checksum : checksum);
}

// Past the signature and the header chunk.
constexpr std::size_t header_end = 8 + 25;

// With another size, in a header whose checksum fits.
std::string with_whole_size(const std::string& png, std::uint32_t width, std::uint32_t height) {
  return png.substr(0, 8) + chunk("IHDR", with_size(png, width, height).substr(16, 13)) +
         png.substr(header_end);
}

// Chunks of a kind that no reader knows, a MiB each: cheap to skip, and far more than a small
// picture needs, though not too large for a resource.
std::string private_chunks(int count) {
  std::string chunks;
  for (int i = 0; i < count; ++i) chunks += chunk("prVt", std::string(1 << 20, 'x'));
  return chunks;
}

// With chunks after its header, where libpng meets them before the pixels.
std::string with_chunks(std::string png, const std::string& chunks) {
  return png.insert(header_end, chunks);
}

// Each is named with its reason, and none takes long or much memory, however large it says it is or
// its chunks are: the game may not hang on a file. One whose opening bytes are wrong, or whose size
// is too large, is refused at once, before anything is made for it.
TEST_F(ImageLoading, AFileThatCannotBeDecodedIsNamedWithWhy) {
  const std::string header = folder.read("stripes.png").substr(0, 24);
  const std::string interlaced_palette =
      small_png(folder, {.colour_type = PNG_COLOR_TYPE_PALETTE, .interlaced = true});
  const std::string plain = small_png(folder, {});
  struct Broken {
    std::string name;
    std::string bytes;
    const char* why;
    bool refused_at_once;
  };
  std::vector<Broken> files = {
      {"broken.png", header + "no pictures here", "CRC error", false},
      // Cut short inside a chunk of text.
      {"cut.png",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1f\x15\xc4\x89"
                   "\0\0\0\x10tEXt",
                   41),
       "ends too soon", false},
      {"cut_interlaced.png", interlaced_palette.substr(0, interlaced_palette.size() - 20),
       "ends too soon", false},
      {"huge.png", with_size(plain, 196609, 23977), "196609 × 23977 pixels is larger", true},
      {"largest.png", with_size(plain, 4294967295, 4294967295), "is larger", true},
      {"wide.png", with_size(plain, 4097, 2), "4097 × 2 pixels is larger", true},
      {"tall.png", with_size(plain, 3, 4097), "3 × 4097 pixels is larger", true},
      {"top_byte.png", with_size(plain, 0x01000003, 2), "16777219 × 2 pixels is larger", true},
      // At the bound, it is decoded, and found to hold the pixels of a smaller one.
      {"widest.png", with_whole_size(plain, 4096, 2), "Not enough image data", false},
      {"tallest.png", with_whole_size(plain, 3, 4096), "Not enough image data", false},
      // Its size is known from its opening alone.
      {"opening.png", plain.substr(0, 24), "ends too soon", false},
      {"words.png", "no picture, only words", "not a PNG picture", true},
      {"signature.png", plain.substr(0, 8), "ends too soon", true},
      {"headless.png", plain.substr(0, 8) + chunk("IDAT", "pixels") + plain.substr(8),
       "its header is damaged", true},
  };
  files.push_back({"padded.png", with_chunks(plain, private_chunks(12)),
                   "chunks are longer than a picture", false});
  // One of 44 bytes, whose chunk of one kind or another declares 2 GiB.
  for (const char* kind : {"tEXt", "zTXt", "iTXt", "sPLT"}) {
    files.push_back({std::string("declares_2_gib_") + kind + ".png",
                     plain.substr(0, 33) + big_endian(0x7fffffff) + kind + "abc",
                     "chunks are longer than a picture", false});
  }
  hosts::Offscreen screen(view);
  hosts::SdlGraphics graphics(screen.renderer(), folder / "", log);
  for (const Broken& file : files) {
    SCOPED_TRACE(file.name);
    folder.write(file.name, file.bytes);
    const auto named_with_why = testing::ThrowsMessage<std::runtime_error>(testing::AllOf(
        testing::HasSubstr((folder / file.name).string()), testing::HasSubstr(file.why)));
    if (file.refused_at_once) {
      EXPECT_THAT([&] { graphics.load_image(file.name); }, named_with_why);
    } else {
      const auto broken = graphics.load_image(file.name);
      EXPECT_THAT([&] { graphics.draw(showing(*broken)); }, named_with_why);
    }
  }
  EXPECT_THAT(log.warnings, testing::IsEmpty());
}

// The game needs only a picture's header, palette, transparency and pixels. libpng skips every
// other chunk without a word, however wrong it is, so it neither inflates nor keeps any.
TEST_F(ImageLoading, ChunksThatTheGameDoesNotUseAreSkipped) {
  const std::string plain = small_png(folder, {});
  const auto pixels = [](const hosts::LoadedPng& loaded) {
    const SDL_Surface& kept = *loaded.kept.pixels;
    const auto* first = static_cast<const Uint32*>(kept.pixels);
    return std::vector(first, first + kept.h * kept.pitch / 4);
  };
  folder.write("plain.png", plain);
  const hosts::LoadedPng wanted = hosts::load_kept(folder / "plain.png");
  const std::pair<const char*, std::string> chunks[] = {
      {"zTXt", std::string("Comment\0\0not deflated", 22)},
      {"iTXt", std::string("XML:com.adobe.xmp\0\1\0\0\0", 22) + std::string(1 << 20, 'x')},
      {"iCCP", std::string("profile\0\0", 9)},
      {"sPLT", std::string("palette\0\5", 9)},
      {"eXIf", "no tags"},
      {"gAMA", ""},
  };
  for (const auto& [kind, data] : chunks) {
    SCOPED_TRACE(kind);
    folder.write("with.png", with_chunks(plain, chunk(kind, data)));
    const hosts::LoadedPng loaded = hosts::load_kept(folder / "with.png");
    EXPECT_EQ(loaded.warning, "");
    ASSERT_TRUE(loaded.kept.pixels);
    EXPECT_EQ(pixels(loaded), pixels(wanted));
  }

  // What a small picture may not carry, one whose pixels take as much room may.
  hosts::save_png(*stripes(1024, 1024), folder / "large.png");
  const hosts::LoadedPng large = hosts::load_kept(folder / "large.png");
  folder.write("padded.png", with_chunks(folder.read("large.png"), private_chunks(12)));
  const hosts::LoadedPng padded = hosts::load_kept(folder / "padded.png");
  ASSERT_TRUE(padded.kept.pixels);
  EXPECT_EQ(pixels(padded), pixels(large));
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

// What libpng finds amiss in a file that it can read all the same is told once, naming the file:
// only the first thing, so that a damaged file cannot flood the log, and once however many bands
// the picture is uploaded in.
TEST_F(ImageLoading, OnlyTheFirstDamageIsToldAndOnceAndThePictureShows) {
  const std::string damage =
      chunk("tEXt", std::string("Comment\0first", 13), true) + chunk("abCd", "second", true);
  const TextureReader reader;
  hosts::ImageLoader loader(log);
  const std::pair<std::string, int> pictures[] = {{small_png(folder, {}), 1},
                                                  {folder.read("stripes.png"), 5}};
  for (const auto& [picture, bands] : pictures) {
    log.warnings.clear();
    folder.write("damaged.png", with_chunks(picture, damage));
    const auto image = loader.load(folder / "damaged.png");
    loader.settled_pixel_bytes();  // decoded
    int steps = 0;
    for (; !image->is_uploaded(); ++steps) loader.upload_for(reader.renderer(), {});
    EXPECT_GE(steps, bands);
    EXPECT_THAT(log.warnings,
                testing::ElementsAre(testing::AllOf(testing::HasSubstr("damaged.png"),
                                                    testing::HasSubstr("tEXt: CRC error"),
                                                    testing::Not(testing::HasSubstr("abCd")))));
  }
}

// A file that cannot be read is not taken for one cut short, and what libpng warned of before it
// gave up is told beside its error: often it is what went wrong.
TEST_F(ImageLoading, TheReasonIsWhatWentWrongWithWhatLibpngWarnedOfFirst) {
  const std::string plain = small_png(folder, {});
  const std::string cut = plain.substr(0, plain.size() - 20);
  // RGBA has no room for a clear colour.
  const std::string warned = with_chunks(cut, chunk("tRNS", std::string(6, '\0')));
  folder.write("cut.png", cut);
  folder.write("warned.png", warned);
  struct Reason {
    const char* name;
    const char* ending;
  };
  const Reason files[] = {
      {"", ": cannot read it"},  // the folder itself
      {"cut.png", ": it ends too soon"},
      {"warned.png", ": it ends too soon (tRNS: invalid with alpha channel)"},
  };
  for (const Reason& reason : files) {
    SCOPED_TRACE(reason.name);
    const hosts::OwnedFile file(std::fopen((folder / reason.name).c_str(), "rb"));
    ASSERT_TRUE(file);
    EXPECT_THAT([&] { hosts::read_kept(file.get(), reason.name); },
                testing::ThrowsMessage<std::runtime_error>(testing::EndsWith(reason.ending)));
  }
}

// A picture of a kind of PNG, and its pixels as the game keeps them: bytes of red, green, blue and
// alpha. Its top row is of one colour, then it has a clear margin where its kind can be clear.
struct Kind {
  const char* name;
  int colour_type;
  int depth;
  bool with_trns;

  friend void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }
};

constexpr int kind_width = 9;
constexpr int kind_height = 8;

// Of four levels: 0 is clear, or black where the kind cannot be clear.
int paint(int x, int y) {
  if (y == 0) return 2;
  const bool margin = x == 0 || x == kind_width - 1 || y >= kind_height - 2;
  return margin ? 0 : 1 + (2 * x + y) % 3;
}

struct Painted {
  PngFile file;
  std::vector<std::vector<Uint32>> pixels;
  bool can_be_clear;
};

Painted painted(const Kind& kind) {
  Painted out{.file = {.width = kind_width,
                       .height = kind_height,
                       .colour_type = kind.colour_type,
                       .depth = kind.depth},
              .pixels = {},
              .can_be_clear = kind.with_trns || (kind.colour_type & PNG_COLOR_MASK_ALPHA)};
  const int top = (1 << kind.depth) - 1;
  // A level in the picture's samples, and in bytes: the same fraction of the top.
  const auto sample = [&](int level) { return kind.depth == 1 ? level / 2 : level * top / 3; };
  const auto byte = [&](int level) { return static_cast<Uint32>(sample(level) * 255 / top); };
  const bool palette = kind.colour_type == PNG_COLOR_TYPE_PALETTE;
  const bool grey = !(kind.colour_type & PNG_COLOR_MASK_COLOR);
  for (int level = 0; level < 4 && palette; ++level) {
    out.file.palette.push_back({static_cast<png_byte>(level * 80),
                                static_cast<png_byte>(250 - level * 60),
                                static_cast<png_byte>(level * 30 + 7)});
  }
  if (kind.with_trns && palette) out.file.palette_alpha = {0};
  const auto colour = [&](int level) { return std::array{level, 3 - level, level % 2 * 3}; };
  if (kind.with_trns && !palette) {
    const auto clear = colour(0);
    out.file.key = grey ? png_color_16{.gray = static_cast<png_uint_16>(sample(0))}
                        : png_color_16{.red = static_cast<png_uint_16>(sample(clear[0])),
                                       .green = static_cast<png_uint_16>(sample(clear[1])),
                                       .blue = static_cast<png_uint_16>(sample(clear[2]))};
  }
  for (int y = 0; y < kind_height; ++y) {
    std::vector<png_byte>& row = out.file.rows.emplace_back();
    std::vector<Uint32>& kept = out.pixels.emplace_back();
    for (int x = 0; x < kind_width; ++x) {
      const int level = paint(x, y);
      const bool clear = out.can_be_clear && level == 0;
      std::vector<int> samples;
      Uint32 red = 0, green = 0, blue = 0;
      if (palette) {
        samples = {level};
        const png_color& entry = out.file.palette[static_cast<std::size_t>(level)];
        red = entry.red, green = entry.green, blue = entry.blue;
      } else if (grey) {
        samples = {sample(level)};
        red = green = blue = byte(level);
      } else {
        const auto [r, g, b] = colour(level);
        samples = {sample(r), sample(g), sample(b)};
        red = byte(r), green = byte(g), blue = byte(b);
      }
      if (kind.colour_type & PNG_COLOR_MASK_ALPHA) samples.push_back(clear ? 0 : top);
      for (const int value : samples) {
        if (kind.depth == 16) row.push_back(static_cast<png_byte>(value >> 8));
        row.push_back(static_cast<png_byte>(value));
      }
      // A clear pixel keeps its colour.
      kept.push_back((clear ? 0u : 0xffu) << 24 | blue << 16 | green << 8 | red);
    }
  }
  return out;
}

class Kinds : public testing::TestWithParam<Kind> {};

// Interlaced or not, every kind keeps its pixels, and no more of them than it inks with a clear
// rim.
TEST_P(Kinds, KeepTheirPixelsInterlacedOrNot) {
  const ScratchFolder folder;
  Painted picture = painted(GetParam());
  // All that is inked, and a clear rim: the top row, down to a clear one.
  const SDL_Rect kept{0, 0, kind_width, picture.can_be_clear ? kind_height - 1 : kind_height};
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    picture.file.interlaced = interlaced;
    write_png(picture.file, folder / "kind.png");
    const hosts::LoadedPng loaded = hosts::load_kept(folder / "kind.png");
    EXPECT_EQ(loaded.warning, "");
    const hosts::Coverage& coverage = loaded.kept.coverage;
    EXPECT_EQ(coverage.opaque, !picture.can_be_clear);
    EXPECT_EQ(coverage.kept.x, kept.x);
    EXPECT_EQ(coverage.kept.y, kept.y);
    EXPECT_EQ(coverage.kept.w, kept.w);
    EXPECT_EQ(coverage.kept.h, kept.h);
    ASSERT_TRUE(loaded.kept.pixels);
    ASSERT_EQ(loaded.kept.pixels->h, kept.h);
    for (int y = 0; y < kept.h; ++y) {
      const auto row = hosts::row_of(*loaded.kept.pixels, y);
      EXPECT_EQ(std::vector(row.begin(), row.end()), picture.pixels[y]) << "row " << y;
    }
    // And all of them, as the window's icon takes them.
    const OwnedSurface whole = hosts::load_surface(folder / "kind.png");
    ASSERT_EQ(whole->h, kind_height);
    for (int y = 0; y < kind_height; ++y) {
      const auto row = hosts::row_of(*whole, y);
      EXPECT_EQ(std::vector(row.begin(), row.end()), picture.pixels[y]) << "whole, row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Png, Kinds,
    testing::Values(Kind{"Palette", PNG_COLOR_TYPE_PALETTE, 2, false},
                    Kind{"PaletteWithTrns", PNG_COLOR_TYPE_PALETTE, 8, true},
                    Kind{"GreyOfOneBit", PNG_COLOR_TYPE_GRAY, 1, false},
                    Kind{"GreyWithTrns", PNG_COLOR_TYPE_GRAY, 8, true},
                    Kind{"GreyOfFourBitsWithTrns", PNG_COLOR_TYPE_GRAY, 4, true},
                    Kind{"GreyAndAlphaOf16Bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
                    Kind{"RgbWithTrns", PNG_COLOR_TYPE_RGB, 8, true},
                    Kind{"RgbOf16BitsWithTrns", PNG_COLOR_TYPE_RGB, 16, true},
                    Kind{"RgbaOf16Bits", PNG_COLOR_TYPE_RGBA, 16, false}),
    [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// Pixels at hand, in upload format, and what of them is kept: one pixel for one colour, nothing for
// all clear, and otherwise the inked ones with a clear rim, clear pixels keeping their colour.
TEST(KeptPixels, AreTheInkedOnesWithARimOrOneOrNone) {
  constexpr Uint32 ink = 0xff336699;
  constexpr Uint32 other_ink = 0xff112233;
  constexpr Uint32 clear_red = 0x00000001;  // of red 1, clear
  struct Case {
    const char* name;
    int width;
    std::vector<Uint32> pixels;
    SDL_Rect kept;
    std::vector<Uint32> kept_pixels;  // by rows of kept.w, or the one pixel; none for no surface
  };
  const Case cases[] = {
      {"one colour", 3, {ink, ink, ink, ink, ink, ink}, {0, 0, 3, 2}, {ink}},
      {"one colour, a pixel wide", 1, {ink, ink, ink}, {0, 0, 1, 3}, {ink}},
      {"clear of several colours", 2, {0, clear_red, clear_red, 0}, {}, {}},
      {"clear at both ends",
       3,
       {clear_red, ink, clear_red},
       {0, 0, 3, 1},
       {clear_red, ink, clear_red}},
      {"inked in one column of all rows",
       5,
       {0, 0, ink, 0, 0, 0, 0, other_ink, 0, 0},
       {1, 0, 3, 2},
       {0, ink, 0, 0, other_ink, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int height = static_cast<int>(c.pixels.size()) / c.width;
    const OwnedSurface surface(
        SDL_CreateRGBSurfaceWithFormat(0, c.width, height, 32, hosts::upload_format));
    for (int y = 0; y < height; ++y) {
      std::ranges::copy(std::span(c.pixels).subspan(y * c.width, c.width),
                        static_cast<Uint32*>(surface->pixels) + y * surface->pitch / 4);
    }
    const hosts::Kept kept = hosts::keep(*surface);
    EXPECT_EQ(kept.coverage.kept.x, c.kept.x);
    EXPECT_EQ(kept.coverage.kept.y, c.kept.y);
    EXPECT_EQ(kept.coverage.kept.w, c.kept.w);
    EXPECT_EQ(kept.coverage.kept.h, c.kept.h);
    ASSERT_EQ(kept.pixels == nullptr, c.kept_pixels.empty());
    std::vector<Uint32> kept_pixels;
    for (int y = 0; kept.pixels && y < kept.pixels->h; ++y) {
      const auto row = hosts::row_of(*kept.pixels, y);
      kept_pixels.insert(kept_pixels.end(), row.begin(), row.end());
    }
    EXPECT_EQ(kept_pixels, c.kept_pixels);
  }
}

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
    hosts::ImageLoader loader(log);
    const auto image = loader.adopt(stripes(), "stripes");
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

// While one lives, SDL's allocations of more than its bound fail, as they do under a memory limit.
// The others go to the functions that SDL had, which also free them all.
class MemoryLimit {
 public:
  static constexpr std::size_t a_mib = 1 << 20;

  // Sparing SDL_calloc, as when a large one, whose pages are had only once written, took the last
  // of what there was.
  explicit MemoryLimit(std::size_t bound = a_mib, bool of_calloc = true) {
    bound_ = bound;
    of_calloc_ = of_calloc;
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    SDL_SetMemoryFunctions([](std::size_t size) { return size > bound_ ? nullptr : malloc_(size); },
                           [](std::size_t count, std::size_t size) {
                             return of_calloc_ && count * size > bound_ ? nullptr
                                                                        : calloc_(count, size);
                           },
                           [](void* memory, std::size_t size) {
                             return size > bound_ ? nullptr : realloc_(memory, size);
                           },
                           free_);
  }
  MemoryLimit(const MemoryLimit&) = delete;
  MemoryLimit& operator=(const MemoryLimit&) = delete;
  ~MemoryLimit() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }

 private:
  static inline std::size_t bound_ = a_mib;
  static inline bool of_calloc_ = true;
  static inline SDL_malloc_func malloc_;
  static inline SDL_calloc_func calloc_;
  static inline SDL_realloc_func realloc_;
  static inline SDL_free_func free_;
};

// While one lives, libpng cannot have the struct that it names, as when memory runs out. libpng
// takes its memory from malloc, which cannot be made to fail for it alone, so this program stands
// in for the two functions that make them: see the end of this file.
class NoPngStruct {
 public:
  enum Struct { none, for_reading, of_info };

  explicit NoPngStruct(Struct refused) { refused_ = refused; }
  NoPngStruct(const NoPngStruct&) = delete;
  NoPngStruct& operator=(const NoPngStruct&) = delete;
  ~NoPngStruct() { refused_ = none; }

  static bool refuses(Struct wanted) { return refused_ == wanted; }

 private:
  static inline Struct refused_ = none;
};

// While one lives, each picture that is read stops where libpng's structs are made, until it goes:
// so that a test can act while an image decodes.
class ReadingHeld {
 public:
  ReadingHeld() {
    const std::scoped_lock lock(mutex_);
    held_ = true;
  }
  ReadingHeld(const ReadingHeld&) = delete;
  ReadingHeld& operator=(const ReadingHeld&) = delete;
  ~ReadingHeld() {
    const std::scoped_lock lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }

  void wait_for_a_reader() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [] { return stopped_ > 0; });
  }

  static void stop_while_held() {
    std::unique_lock lock(mutex_);
    ++stopped_;
    changed_.notify_all();
    changed_.wait(lock, [] { return !held_; });
    --stopped_;
  }

 private:
  static inline std::mutex mutex_;
  static inline std::condition_variable changed_;
  static inline bool held_ = false;
  static inline int stopped_ = 0;
};

// SDL gives no reason for memory that SDL_calloc or SDL_ttf could not have, nor does libpng for its
// structs: our own words do. Of a surface, a thread or a file's handle, SDL says why itself. None
// leaves a file open.
TEST_F(ImageLoading, MemoryThatCannotBeHadIsGivenAsTheReason) {
  const std::filesystem::path file = folder / "stripes.png";
  const std::filesystem::path font = hosts::resource_folder() / "fonts/arial.ttf";
  hosts::ImageLoader loader(log);
  struct Failure {
    std::string what;
    std::function<void()> fail;
    bool sdl_says_why = false;
  };
  const Failure failures[] = {
      {"cannot keep an image",
       [&] {
         const MemoryLimit limit;
         hosts::load_kept(file);
       }},
      {"cannot keep an image",
       [&] {
         OwnedSurface pixels = stripes();
         const MemoryLimit limit;
         loader.adopt(std::move(pixels), "stripes");
       }},
      {"cannot write the text \"100  %\"",
       [&] {
         hosts::SdlGraphics graphics(folder / "", log);
         const MemoryLimit limit;
         graphics.render_text("100  %", font, 300);
       }},
      {"cannot load " + file.string(),
       [&] {
         const NoPngStruct refused(NoPngStruct::for_reading);
         hosts::load_kept(file);
       }},
      {"cannot load " + file.string(),
       [&] {
         const NoPngStruct refused(NoPngStruct::of_info);
         hosts::load_surface(file);
       }},
      // The kept ones' own surface.
      {"cannot keep an image",
       [&] {
         const OwnedSurface pixels = stripes();
         const MemoryLimit limit(MemoryLimit::a_mib, false);
         hosts::keep(*pixels);
       },
       true},
      {"cannot hold an image",
       [&] {
         const MemoryLimit limit;
         hosts::load_surface(file);
       },
       true},
      // Without a thread, the images would never be decoded: the game would wait for ever.
      {"cannot start a thread to decode images",
       [&] {
         const MemoryLimit none(0);
         const hosts::ImageLoader starting(log);
       },
       true},
      {"cannot load " + font.string(),
       [&] {
         hosts::SdlGraphics graphics(folder / "", log);
         const MemoryLimit none(0);
         graphics.render_text("words", font, 20);
       },
       true},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    // What SDL says, it keeps saying on this thread until it is cleared, for the next to find.
    SDL_ClearError();
    const int free_before = lowest_free_descriptor();
    testing::Matcher<std::string> message = testing::StartsWith(failure.what);
    if (!failure.sdl_says_why) {
      message = testing::AllOf(message, testing::EndsWith(": out of memory"));
    }
    EXPECT_THAT(failure.fail, testing::ThrowsMessage<std::runtime_error>(message));
    EXPECT_EQ(lowest_free_descriptor(), free_before) << "a file is left open";
  }
  SDL_ClearError();
}

// A picture that cannot be saved throws, naming the file, whether its bytes are refused as it is
// written or only as it is closed, or its pixels cannot be converted.
TEST_F(ImageLoading, APictureThatCannotBeSavedIsNamed) {
  struct Save {
    OwnedSurface picture;
    std::filesystem::path file;
  };
  const Save saves[] = {
      {stripes(), "/dev/full"},
      {stripes(3, 2), "/dev/full"},  // all of it in stdio's buffer until it is closed
      {OwnedSurface(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 8, SDL_PIXELFORMAT_INDEX8)),
       folder / "indexed.png"},
  };
  for (const Save& save : saves) {
    SCOPED_TRACE(save.file);
    EXPECT_THAT([&] { hosts::save_png(*save.picture, save.file); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::StartsWith("cannot write " + save.file.string())));
  }
}

// Every texture that cannot be made names the picture, or the text and its font, that it was for.
TEST_F(ImageLoading, ATextureThatCannotBeMadeNamesItsImage) {
  const std::filesystem::path font = hosts::resource_folder() / "fonts/arial.ttf";
  for (const bool text : {false, true}) {
    hosts::SdlGraphics graphics(folder / "", log);  // and never a renderer, which textures need
    const auto image =
        text ? graphics.render_text("words", font, 20) : graphics.load_image("stripes.png");
    const std::string name =
        text ? "the text \"words\" in " + font.string() : (folder / "stripes.png").string();
    EXPECT_THAT([&] { graphics.draw(showing(*image)); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::StartsWith("cannot make a texture of " + name + ": ")));
  }
}

// Of a picture of stripes, all that is inked and a clear rim.
std::size_t kept_bytes(int w, int h) {
  return static_cast<std::size_t>((w - 2 * margin + 2) * (h - 2 * margin + 2)) * 4;
}

// Decoded pixels that wait for their upload are held to a bound, but for one image, which may be
// larger. Each image gives back its pixels once it is uploaded, and at once when it goes, or once
// it is decoded if it goes as it decodes.
TEST_F(ImageLoading, DecodedPixelsStayWithinTheirBound) {
  const OwnedSurface small = stripes(width / 2, height / 2);
  hosts::save_png(*small, folder / "small.png");
  const hosts::Offscreen screen(view);
  hosts::ImageLoader loader(log);
  const std::size_t bound = hosts::ImageLoader::pixel_bytes_to_hold;

  std::vector<std::unique_ptr<hosts::TrimmedImage>> images;
  for (int i = 0; i < 12; ++i) images.push_back(loader.load(folder / "small.png"));
  const std::size_t held = loader.settled_pixel_bytes();
  EXPECT_LE(held, bound);
  EXPECT_GE(held, 2 * kept_bytes(width / 2, height / 2)) << "decodes ahead";
  images.clear();
  EXPECT_EQ(loader.settled_pixel_bytes(), 0u);

  // One decodes once there is room for what decoding it takes, its rows and a copy of those kept:
  // for these, which are inked to their edges, 8 MiB, and then 4 MiB. So two leave room for a
  // third.
  constexpr int side = 1024;
  const OwnedSurface inked(
      SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ABGR8888));
  for (int y = 0; y < side; ++y) {
    auto* row = static_cast<Uint32*>(inked->pixels) + y * inked->pitch / 4;
    for (int x = 0; x < side; ++x) row[x] = 0xff000000 | static_cast<Uint32>(x * y);
  }
  hosts::save_png(*inked, folder / "inked.png");
  for (int i = 0; i < 4; ++i) images.push_back(loader.load(folder / "inked.png"));
  EXPECT_EQ(loader.settled_pixel_bytes(), std::size_t{3} * side * side * 4);
  images.clear();

  // These are too large to decode side by side.
  for (int i = 0; i < 6; ++i) images.push_back(loader.load(folder / "stripes.png"));
  EXPECT_EQ(loader.settled_pixel_bytes(), kept_bytes(width, height));
  loader.finish(screen.renderer(), *images[0]);
  EXPECT_EQ(loader.settled_pixel_bytes(), kept_bytes(width, height)) << "the next one's alone";
  while (!images[1]->is_uploaded()) loader.upload_for(screen.renderer(), {});
  EXPECT_EQ(loader.settled_pixel_bytes(), kept_bytes(width, height)) << "once one is uploaded";
  images[2].reset();
  EXPECT_EQ(loader.settled_pixel_bytes(), kept_bytes(width, height)) << "once one goes";

  images.resize(1);  // a decoded one, and others waiting
  EXPECT_EQ(loader.settled_pixel_bytes(), 0u);
  {
    const ReadingHeld held;
    images.push_back(loader.load(folder / "stripes.png"));
    held.wait_for_a_reader();
    images.pop_back();
  }
  EXPECT_EQ(loader.settled_pixel_bytes(), 0u) << "once one goes as it decodes";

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

  // Pixels at hand count as well; clear ones, at hand or in a file, hold none.
  images.clear();
  images.push_back(loader.adopt(stripes(), "stripes"));
  const auto clear = [] {
    return OwnedSurface(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, hosts::upload_format));
  };
  images.push_back(loader.adopt(clear(), "clear"));
  hosts::save_png(*clear(), folder / "clear.png");
  images.push_back(loader.load(folder / "clear.png"));
  EXPECT_EQ(loader.settled_pixel_bytes(), kept_bytes(width, height));
  loader.finish_all(screen.renderer());
  EXPECT_EQ(loader.settled_pixel_bytes(), 0u);
}

// One that a frame waits for goes first, and decodes beside the others whatever the bound: asked
// for beforehand, as a frame asks for all that it shows, or only waited for.
TEST_F(ImageLoading, AnImageThatAFrameWaitsForGoesFirst) {
  const hosts::Offscreen screen(view);
  hosts::ImageLoader loader(log);
  std::vector<std::unique_ptr<hosts::TrimmedImage>> images;
  for (int i = 0; i < 3; ++i) images.push_back(loader.load(folder / "stripes.png"));
  EXPECT_EQ(loader.settled_pixel_bytes(), kept_bytes(width, height)) << "too large for two";
  loader.need(*images[2]);
  EXPECT_EQ(loader.settled_pixel_bytes(), 2 * kept_bytes(width, height));

  images.push_back(loader.load(folder / "stripes.png"));
  loader.finish(screen.renderer(), *images[3]);
  EXPECT_TRUE(images[3]->is_uploaded());
  EXPECT_FALSE(images[1]->is_uploaded()) << "it waits its turn";
}

}  // namespace
}  // namespace tests

// libpng's own, but where a test refuses them or holds the reading.
png_structp png_create_read_struct(png_const_charp version, png_voidp messages,
                                   png_error_ptr on_error, png_error_ptr on_warning) {
  static const auto real = reinterpret_cast<decltype(&png_create_read_struct)>(
      dlsym(RTLD_NEXT, "png_create_read_struct"));
  if (tests::NoPngStruct::refuses(tests::NoPngStruct::for_reading)) return nullptr;
  tests::ReadingHeld::stop_while_held();
  return real(version, messages, on_error, on_warning);
}

png_infop png_create_info_struct(png_const_structrp png) {
  static const auto real = reinterpret_cast<decltype(&png_create_info_struct)>(
      dlsym(RTLD_NEXT, "png_create_info_struct"));
  if (tests::NoPngStruct::refuses(tests::NoPngStruct::of_info)) return nullptr;
  return real(png);
}
