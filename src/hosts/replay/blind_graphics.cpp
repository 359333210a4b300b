#include "hosts/replay/blind_graphics.h"

#include <fstream>
#include <stdexcept>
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

std::unique_ptr<platform::Image> BlindGraphics::load_image(const std::string& file) {
  const std::filesystem::path path = resources_ / file;
  std::ifstream stream(path, std::ios::binary);
  std::string opening(png_opening.size(), '\0');
  stream.read(opening.data(), std::ssize(opening));
  const platform::Size pixels{read_big_endian(stream), read_big_endian(stream)};
  if (!stream || opening != png_opening) throw std::runtime_error("cannot load " + path.string());
  return std::make_unique<platform::Image>(pixels);
}

// Nothing in the game depends on the size of a text.
std::unique_ptr<platform::Image> BlindGraphics::render_text(const std::string&,
                                                            const std::string& font_file, int) {
  const std::filesystem::path path = resources_ / font_file;
  if (!std::ifstream(path)) throw std::runtime_error("cannot load " + path.string());
  return std::make_unique<platform::Image>(platform::Size{});
}

}  // namespace hosts
