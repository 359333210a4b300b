#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/sdl/kept_rows.h"
#include "hosts/sdl/sdl_support.h"
#include "platform/geometry.h"

namespace hosts {

// The game's largest pictures fill the screen, at 2048 × 1536. Twice that a side leaves room, and
// keeps every count of pixels or bytes far from overflowing. A picture's size is checked against
// it before anything is made for it.
inline constexpr std::uint32_t largest_picture_side = 4096;

// From the header alone, which is far quicker than decoding. Throws, naming the file and saying
// why, if it cannot be opened as a plain file, is no PNG, or is larger than the bound.
platform::Size png_size(const std::filesystem::path& file);

// The kept pixels, and the first thing that libpng found amiss in a picture that it could read all
// the same, or nothing.
struct LoadedPng {
  Kept kept;
  std::string warning;
};
// Decodes a row at a time where it can, and keeps only what it must. An interlaced picture is
// decoded whole first, since its rows come in seven passes. Reads no chunk that the game does not
// use, and no further than a picture of its size needs. Throws, naming the file and saying why, if
// it cannot decode it.
LoadedPng load_kept(const std::filesystem::path& file);
// The same, from a file that is open. `name` is for the error.
LoadedPng read_kept(std::FILE* file, const std::string& name);

// All its pixels, in upload format, dropping libpng's warnings. Throws as load_kept does.
OwnedSurface load_surface(const std::filesystem::path& file);
// The same, from a file that is open. `name` is for the error.
OwnedSurface read_surface(std::FILE* file, const std::string& name);
// In eight-bit RGB, or RGBA where the surface has alpha. Throws, naming the file, if it cannot.
void save_png(const SDL_Surface& picture, const std::filesystem::path& file);

}  // namespace hosts
