#include "hosts/sdl/image_file.h"

#include <SDL_image.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hosts {
namespace {

// Every PNG opens with its signature and its header chunk, whose first fields are the size.
constexpr std::string_view png_opening{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16};

float read_big_endian(std::istream& stream) {
  std::uint32_t number = 0;
  for (int byte = 0; byte < 4; ++byte)
    number = number << 8 | static_cast<std::uint8_t>(stream.get());
  return static_cast<float>(number);
}

[[noreturn]] void quit_reading(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// What libpng needs freed, however it ends. Any part is null where it could not be had.
struct PngReading {
  explicit PngReading(const std::filesystem::path& path) : file(std::fopen(path.c_str(), "rb")) {
    if (file)
      png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quit_reading, ignore_warning);
    if (png) info = png_create_info_struct(png);
  }
  PngReading(const PngReading&) = delete;
  PngReading& operator=(const PngReading&) = delete;
  ~PngReading() {
    png_destroy_read_struct(&png, &info, nullptr);
    if (file) std::fclose(file);
  }

  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// Null where the file is no PNG that can be read a row at a time. An error comes back here by
// longjmp, so nothing that needs destroying is made after setjmp.
std::optional<Kept> read_kept(PngReading& reading, std::vector<Uint32>& row,
                              std::optional<KeptRows>& rows) {
  png_structp png = reading.png;
  png_infop info = reading.info;
  if (setjmp(png_jmpbuf(png))) return std::nullopt;
  png_init_io(png, reading.file);
  png_read_info(png, info);
  // Every kind comes out as bytes of red, green, blue and alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  if (png_set_interlace_handling(png) != 1) return std::nullopt;
  png_read_update_info(png, info);
  const auto width = static_cast<int>(png_get_image_width(png, info));
  const auto height = static_cast<int>(png_get_image_height(png, info));
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * sizeof(Uint32)) {
    return std::nullopt;
  }

  row.resize(static_cast<std::size_t>(width));
  rows.emplace(width, height);
  for (int y = 0; y < height; ++y) {
    png_read_row(png, reinterpret_cast<png_bytep>(row.data()), nullptr);
    rows->add(row);
  }
  return std::move(*rows).finish();
}

}  // namespace

platform::Size png_size(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string opening(png_opening.size(), '\0');
  stream.read(opening.data(), std::ssize(opening));
  const platform::Size pixels{read_big_endian(stream), read_big_endian(stream)};
  if (!stream || opening != png_opening) throw std::runtime_error("cannot load " + file.string());
  return pixels;
}

OwnedSurface load_surface(const std::filesystem::path& file) {
  OwnedSurface surface(IMG_Load(file.c_str()));
  if (!surface) fail_with_sdl_error("cannot load " + file.string());
  return surface;
}

Kept load_kept(const std::filesystem::path& file) {
  static_assert(upload_format == SDL_PIXELFORMAT_RGBA32, "the bytes that libpng writes");
  PngReading reading(file);
  std::vector<Uint32> row;
  std::optional<KeptRows> rows;
  std::optional<Kept> kept = reading.info ? read_kept(reading, row, rows) : std::nullopt;
  // Such as an interlaced one, which comes whole or not at all.
  if (!kept) return keep(*load_surface(file));
  return std::move(*kept);
}

}  // namespace hosts
