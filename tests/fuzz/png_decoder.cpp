// Any bytes, as a picture file: the decoder names what it cannot read, and never hangs or
// overruns, whether it keeps the inked rows, as for the game's images, or all of them, as for the
// window's icon.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "hosts/sdl/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen wants a byte at least
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!file) return 0;
  for (const auto read : {+[](std::FILE* in) { hosts::read_kept(in, "fuzzed.png"); },
                          +[](std::FILE* in) { hosts::read_surface(in, "fuzzed.png"); }}) {
    std::rewind(file);
    try {
      read(file);
    } catch (const std::runtime_error&) {
    }
  }
  std::fclose(file);
  return 0;
}
