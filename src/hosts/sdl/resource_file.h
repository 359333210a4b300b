#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "hosts/sdl/sdl_support.h"

namespace hosts {

void close_file(std::FILE* file);
using OwnedFile = Owned<std::FILE, close_file>;

// Throws "cannot load FILE: WHY".
[[noreturn]] void fail_to_load(const std::filesystem::path& file, std::string_view why);

// The game's largest picture and its music are each under 1 MiB, and its font is 140 KiB; a picture
// that fills the screen, 2048 × 1536, is 12 MiB even uncompressed. Some of SDL_mixer's decoders
// read a file whole as they try it, so a larger one is refused before any of them sees it.
inline constexpr std::uintmax_t largest_resource_bytes = 16 << 20;

// Opens a picture, a sound or a font to read as a plain file, without waiting: one that is
// missing, empty, larger than the bound, a folder, a named pipe, a socket or a device, a link loop,
// or not ours to read throws at once, naming it and saying why.
OwnedFile open_resource(const std::filesystem::path& file);
// The same, for SDL's loaders, which close it.
SDL_RWops* open_resource_for_sdl(const std::filesystem::path& file);

}  // namespace hosts
