#include "hosts/sdl/image_file.h"

#include <SDL_image.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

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

}  // namespace hosts
