#include "hosts/sdl/image_file.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace hosts {
namespace {

// Every PNG opens with its signature and its header chunk, whose first fields are the size.
constexpr std::string_view png_opening{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16};

std::uint32_t read_big_endian(std::istream& stream) {
  std::uint32_t number = 0;
  for (int byte = 0; byte < 4; ++byte)
    number = number << 8 | static_cast<std::uint8_t>(stream.get());
  return number;
}

[[noreturn]] void fail(const std::string& name, std::string_view why) {
  throw std::runtime_error("cannot load " + name + ": " + std::string(why));
}

void close_file(std::FILE* file) {
  std::fclose(file);
}

using OwnedFile = Owned<std::FILE, close_file>;

// What libpng tells us. Its callbacks must not throw, so they write here without allocating.
struct PngMessages {
  std::array<char, 200> error{};
  std::array<char, 200> warning{};  // only the first, so that a damaged file cannot flood the log
};

[[noreturn]] void quit(png_structp png, png_const_charp message) {
  auto& messages = *static_cast<PngMessages*>(png_get_error_ptr(png));
  std::snprintf(messages.error.data(), messages.error.size(), "%s", message);
  png_longjmp(png, 1);
}

void note_warning(png_structp png, png_const_charp message) {
  auto& messages = *static_cast<PngMessages*>(png_get_error_ptr(png));
  if (messages.warning[0] == '\0') {
    std::snprintf(messages.warning.data(), messages.warning.size(), "%s", message);
  }
}

// libpng's own reader gives no reason for a file that is cut short.
void read_bytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fread(bytes, 1, count, file) != count) {
    png_error(png, std::ferror(file) ? "cannot read it" : "it ends too soon");
  }
}

// What libpng needs freed, however it ends. Either part is null where it could not be had.
struct PngReading {
  PngReading()
      : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, quit, note_warning)),
        info(png ? png_create_info_struct(png) : nullptr) {}
  PngReading(const PngReading&) = delete;
  PngReading& operator=(const PngReading&) = delete;
  ~PngReading() { png_destroy_read_struct(&png, &info, nullptr); }

  PngMessages messages;
  png_structp png;
  png_infop info;
};

// Where the rows go: to the keeper, or all of them into a surface.
struct ToKeptRows {
  void start(int width, int height) { rows.emplace(width, height); }
  void add(int, std::span<const Uint32> row) { rows->add(row); }

  std::optional<KeptRows> rows;
};

struct ToSurface {
  void start(int width, int height) {
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, upload_format));
    if (!surface) fail_with_sdl_error("cannot hold an image");
  }
  void add(int y, std::span<const Uint32> row) {
    std::ranges::copy(
        row, reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch));
  }

  OwnedSurface surface;
};

png_bytep bytes_of(Uint32* pixels) {
  return reinterpret_cast<png_bytep>(pixels);
}

// Hands the rows to the sink from the top, in upload format. Returns false if libpng fails: its
// error comes back here by longjmp, so nothing that needs destroying is made after setjmp, and the
// caller holds the buffers.
template <class Sink>
bool read_rows(std::FILE* file, PngReading& reading, std::vector<Uint32>& pixels,
               std::vector<png_bytep>& rows, Sink& sink) {
  png_structp png = reading.png;
  png_infop info = reading.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, file, read_bytes);
  // Checked as the header is read, before anything is made for the picture.
  png_set_user_limits(png, largest_picture_side, largest_picture_side);
  png_read_info(png, info);
  // Every kind comes out as bytes of red, green, blue and alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const auto width = static_cast<int>(png_get_image_width(png, info));
  const auto height = static_cast<int>(png_get_image_height(png, info));
  const auto row_length = static_cast<std::size_t>(width);
  if (png_get_rowbytes(png, info) != row_length * sizeof(Uint32)) {
    png_error(png, "its pixels do not come out as four bytes");
  }

  sink.start(width, height);
  if (passes == 1) {
    pixels.resize(row_length);
    for (int y = 0; y < height; ++y) {
      png_read_row(png, bytes_of(pixels.data()), nullptr);
      sink.add(y, pixels);
    }
    return true;
  }
  // Each pass fills in more of the rows, so all of them are held until the last.
  pixels.resize(row_length * static_cast<std::size_t>(height));
  rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = bytes_of(pixels.data() + y * row_length);
  png_read_image(png, rows.data());
  for (int y = 0; y < height; ++y) {
    sink.add(y, std::span<const Uint32>(pixels).subspan(y * row_length, row_length));
  }
  return true;
}

// Its first warning, or nothing.
template <class Sink>
std::string read(std::FILE* file, const std::string& name, Sink& sink) {
  PngReading reading;
  if (!reading.info) fail(name, "out of memory");
  std::vector<Uint32> pixels;
  std::vector<png_bytep> rows;
  const PngMessages& messages = reading.messages;
  if (!read_rows(file, reading, pixels, rows, sink)) {
    // libpng often says what is wrong in a warning, and only then that it gives up.
    std::string why = messages.error.data();
    if (messages.warning[0] != '\0') why += std::string(" (") + messages.warning.data() + ")";
    fail(name, why);
  }
  return messages.warning.data();
}

OwnedFile open(const std::filesystem::path& file, const char* mode) {
  return OwnedFile(std::fopen(file.c_str(), mode));
}

struct PngWriting {
  PngWriting()
      : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages, quit, note_warning)),
        info(png ? png_create_info_struct(png) : nullptr) {}
  PngWriting(const PngWriting&) = delete;
  PngWriting& operator=(const PngWriting&) = delete;
  ~PngWriting() { png_destroy_write_struct(&png, &info); }

  PngMessages messages;
  png_structp png;
  png_infop info;
};

bool write_rows(std::FILE* file, PngWriting& writing, const SDL_Surface& picture, bool alpha,
                std::vector<png_bytep>& rows) {
  png_structp png = writing.png;
  png_infop info = writing.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.w), static_cast<png_uint_32>(picture.h),
               8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

platform::Size png_size(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string opening(png_opening.size(), '\0');
  stream.read(opening.data(), std::ssize(opening));
  const std::uint32_t width = read_big_endian(stream);
  const std::uint32_t height = read_big_endian(stream);
  if (!stream || opening != png_opening) throw std::runtime_error("cannot load " + file.string());
  if (width > largest_picture_side || height > largest_picture_side) {
    fail(file.string(), std::to_string(width) + " × " + std::to_string(height) +
                            " pixels is larger than a picture may be, " +
                            std::to_string(largest_picture_side) + " a side");
  }
  return {static_cast<float>(width), static_cast<float>(height)};
}

LoadedPng load_kept(const std::filesystem::path& file) {
  const OwnedFile opened = open(file, "rb");
  if (!opened) fail(file.string(), "cannot open it");
  return read_kept(opened.get(), file.string());
}

LoadedPng read_kept(std::FILE* file, const std::string& name) {
  static_assert(upload_format == SDL_PIXELFORMAT_RGBA32, "the bytes that libpng writes");
  ToKeptRows sink;
  std::string warning = read(file, name, sink);
  return {std::move(*sink.rows).finish(), std::move(warning)};
}

OwnedSurface load_surface(const std::filesystem::path& file) {
  const OwnedFile opened = open(file, "rb");
  if (!opened) fail(file.string(), "cannot open it");
  ToSurface sink;
  read(opened.get(), file.string(), sink);
  return std::move(sink.surface);
}

void save_png(const SDL_Surface& picture, const std::filesystem::path& file) {
  const bool alpha = SDL_ISPIXELFORMAT_ALPHA(picture.format->format);
  const int pitch = picture.w * (alpha ? 4 : 3);
  std::vector<Uint8> bytes(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(picture.h));
  if (SDL_ConvertPixels(picture.w, picture.h, picture.format->format, picture.pixels, picture.pitch,
                        alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24, bytes.data(),
                        pitch) != 0) {
    fail_with_sdl_error("cannot write " + file.string());
  }
  std::vector<png_bytep> rows;
  for (int y = 0; y < picture.h; ++y) rows.push_back(bytes.data() + y * pitch);

  OwnedFile out = open(file, "wb");
  PngWriting writing;
  const bool written = out && writing.info && write_rows(out.get(), writing, picture, alpha, rows);
  if (!written || std::fclose(out.release()) != 0) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace hosts
