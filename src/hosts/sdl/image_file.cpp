#include "hosts/sdl/image_file.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sdl/resource_file.h"

namespace hosts {
namespace {

// Every PNG opens with its signature and its header chunk, whose first fields are the size.
constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view header_chunk{"\0\0\0\rIHDR", 8};

std::uint32_t big_endian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

struct Sides {
  std::uint32_t width;
  std::uint32_t height;
};

// From the opening bytes alone. Throws, naming the file and saying why, if they are not those of a
// picture within the bound.
Sides read_size(std::FILE* file, const std::string& name) {
  std::array<unsigned char, png_signature.size() + header_chunk.size() + 8> bytes{};
  const std::size_t count = std::fread(bytes.data(), 1, bytes.size(), file);
  if (std::ferror(file)) fail_to_load(name, "cannot read it");
  const std::string_view opening(reinterpret_cast<const char*>(bytes.data()), count);
  if (!opening.starts_with(png_signature.substr(0, std::min(count, png_signature.size())))) {
    fail_to_load(name, "it is not a PNG picture");
  }
  if (count < bytes.size()) fail_to_load(name, "it ends too soon");
  if (opening.substr(png_signature.size(), header_chunk.size()) != header_chunk) {
    fail_to_load(name, "its header is damaged");
  }
  const Sides size{big_endian(&bytes[16]), big_endian(&bytes[20])};
  if (size.width > largest_picture_side || size.height > largest_picture_side) {
    fail_to_load(name, std::to_string(size.width) + " × " + std::to_string(size.height) +
                           " pixels is larger than a picture may be, " +
                           std::to_string(largest_picture_side) + " a side");
  }
  return size;
}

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

// Room beside a picture's rows for the chunks that the game skips, such as text and profiles.
constexpr std::uint64_t room_for_other_chunks = 8 << 20;

// A picture's file, read no further than its pixels need: their rows at the deepest pixels, of
// eight bytes and a byte that says how each row is filtered, twice over for what compressing and
// chunking add, and room for other chunks. So no file takes much longer to read than its picture
// to decode, whatever its chunks say of themselves.
struct PngSource {
  PngSource(std::FILE* file, Sides size)
      : file(file),
        left(2 * (1 + 8 * std::uint64_t{size.width}) * size.height + room_for_other_chunks) {}

  std::FILE* file;
  std::uint64_t left;
};

// libpng's own reader gives no reason for a file that is cut short, and reads or skips as much as a
// chunk says that it holds.
void read_bytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto& source = *static_cast<PngSource*>(png_get_io_ptr(png));
  if (std::fread(bytes, 1, count, source.file) != count) {
    png_error(png, std::ferror(source.file) ? "cannot read it" : "it ends too soon");
  }
  source.left -= std::min<std::uint64_t>(count, source.left);
  // A chunk that would take the file past what its picture needs is refused as soon as its length
  // is known, before libpng reads or skips it.
  constexpr std::uint64_t checksum_bytes = 4;
  if (png_get_io_state(png) == (PNG_IO_READING | PNG_IO_CHUNK_HDR) &&
      big_endian(bytes) + checksum_bytes > source.left) {
    png_error(png, "its chunks are longer than a picture of its size needs");
  }
}

void destroy_reading(png_structpp png, png_infopp info) {
  png_destroy_read_struct(png, info, nullptr);
}

// What libpng needs freed, however it ends. Either part is null where it could not be had.
template <auto create, auto destroy>
struct PngStructs {
  PngStructs()
      : png(create(PNG_LIBPNG_VER_STRING, &messages, quit, note_warning)),
        info(png ? png_create_info_struct(png) : nullptr) {}
  PngStructs(const PngStructs&) = delete;
  PngStructs& operator=(const PngStructs&) = delete;
  ~PngStructs() { destroy(&png, &info); }

  PngMessages messages;
  png_structp png;
  png_infop info;
};

using PngReading = PngStructs<png_create_read_struct, destroy_reading>;
using PngWriting = PngStructs<png_create_write_struct, png_destroy_write_struct>;

// Where the rows go: to the keeper, or all of them into a surface.
struct ToKeptRows {
  void start(int width, int height) { rows.emplace(width, height); }
  void add(int, std::span<const Uint32> row) { rows->add(row); }

  std::optional<KeptRows> rows;
};

struct ToSurface {
  void start(int width, int height) {
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, upload_format));
    if (!surface) fail_with_sdl_error("cannot hold an image", "out of memory");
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

// Reads as far as the pixels, which every kind gives as bytes of red, green, blue and alpha. The
// passes that they take. libpng's error leaves by longjmp, to the caller's setjmp.
int read_header(PngSource& source, png_structp png, png_infop info) {
  png_set_read_fn(png, &source, read_bytes);
  // The game needs no chunk but the header, the palette, its transparency and the pixels. libpng
  // skips the others, neither inflating nor keeping any, whatever they say of themselves.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return passes;
}

// Each pass fills in more of the rows, so all of them are held until the last.
template <class Sink>
void read_interlaced(png_structp png, int width, int height, std::vector<Uint32>& pixels,
                     std::vector<png_bytep>& rows, Sink& sink) {
  const auto row_length = static_cast<std::size_t>(width);
  pixels.resize(row_length * static_cast<std::size_t>(height));
  rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = bytes_of(pixels.data() + y * row_length);
  png_read_image(png, rows.data());
  for (int y = 0; y < height; ++y) {
    sink.add(y, std::span<const Uint32>(pixels).subspan(y * row_length, row_length));
  }
}

// Hands the rows to the sink from the top, in upload format. Returns false if libpng fails: its
// error comes back here by longjmp, so nothing that needs destroying is made after setjmp, and the
// caller holds the buffers. The sides are those that read_size checked.
template <class Sink>
bool read_rows(PngSource& source, PngReading& reading, std::vector<Uint32>& pixels,
               std::vector<png_bytep>& rows, Sink& sink) {
  png_structp png = reading.png;
  png_infop info = reading.info;
  if (setjmp(png_jmpbuf(png))) return false;
  const int passes = read_header(source, png, info);
  const auto width = static_cast<int>(png_get_image_width(png, info));
  const auto height = static_cast<int>(png_get_image_height(png, info));
  sink.start(width, height);
  if (passes != 1) {
    read_interlaced(png, width, height, pixels, rows, sink);
    return true;
  }
  pixels.resize(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    png_read_row(png, bytes_of(pixels.data()), nullptr);
    sink.add(y, pixels);
  }
  return true;
}

// Its first warning, or nothing.
template <class Sink>
std::string read(std::FILE* file, const std::string& name, Sink& sink) {
  PngSource source(file, read_size(file, name));
  std::rewind(file);
  PngReading reading;
  if (!reading.info) fail_to_load(name, "out of memory");
  std::vector<Uint32> pixels;
  std::vector<png_bytep> rows;
  const PngMessages& messages = reading.messages;
  if (!read_rows(source, reading, pixels, rows, sink)) {
    // libpng often says what is wrong in a warning, and only then that it gives up.
    std::string why = messages.error.data();
    if (messages.warning[0] != '\0') why += std::string(" (") + messages.warning.data() + ")";
    fail_to_load(name, why);
  }
  return messages.warning.data();
}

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
  const Sides size = read_size(open_resource(file).get(), file.string());
  return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

LoadedPng load_kept(const std::filesystem::path& file) {
  return read_kept(open_resource(file).get(), file.string());
}

LoadedPng read_kept(std::FILE* file, const std::string& name) {
  static_assert(upload_format == SDL_PIXELFORMAT_RGBA32, "the bytes that libpng writes");
  ToKeptRows sink;
  std::string warning = read(file, name, sink);
  return {std::move(*sink.rows).finish(), std::move(warning)};
}

OwnedSurface load_surface(const std::filesystem::path& file) {
  return read_surface(open_resource(file).get(), file.string());
}

OwnedSurface read_surface(std::FILE* file, const std::string& name) {
  ToSurface sink;
  read(file, name, sink);
  return std::move(sink.surface);
}

void save_png(const SDL_Surface& picture, const std::filesystem::path& file) {
  const bool alpha = SDL_ISPIXELFORMAT_ALPHA(picture.format->format);
  const int pitch = picture.w * (alpha ? 4 : 3);
  std::vector<Uint8> bytes(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(picture.h));
  if (SDL_ConvertPixels(picture.w, picture.h, picture.format->format, picture.pixels, picture.pitch,
                        alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24, bytes.data(),
                        pitch) != 0) {
    fail_with_sdl_error("cannot write " + file.string(), "its pixels cannot be converted");
  }
  std::vector<png_bytep> rows;
  for (int y = 0; y < picture.h; ++y) rows.push_back(bytes.data() + y * pitch);

  OwnedFile out(std::fopen(file.c_str(), "wb"));
  PngWriting writing;
  const bool written = out && writing.info && write_rows(out.get(), writing, picture, alpha, rows);
  if (!written || std::fclose(out.release()) != 0) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace hosts
