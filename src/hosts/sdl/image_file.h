#pragma once

#include <filesystem>

#include "hosts/sdl/kept_rows.h"
#include "hosts/sdl/sdl_support.h"
#include "platform/geometry.h"

namespace hosts {

// From the header alone, which is far quicker than decoding. Throws, naming the file, if it is
// missing or no PNG.
platform::Size png_size(const std::filesystem::path& file);
// Throws, naming the file, if it cannot.
OwnedSurface load_surface(const std::filesystem::path& file);
// Decodes a row at a time where it can, and keeps only what it must. Throws, naming the file, if
// it cannot decode it at all.
Kept load_kept(const std::filesystem::path& file);

}  // namespace hosts
