#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "hosts/sdl/sdl_support.h"

namespace hosts {

void close_file(std::FILE* file);
using OwnedFile = Owned<std::FILE, close_file>;

// Throws "cannot load FILE: WHY".
[[noreturn]] void fail_to_load(const std::filesystem::path& file, std::string_view why);

// Opens a picture, a sound or a font to read as a plain file, without waiting: one that is
// missing, empty, a folder, a named pipe, a socket or a device, a link loop, or not ours to read
// throws at once, naming it and saying why.
OwnedFile open_resource(const std::filesystem::path& file);
// The same, for SDL's loaders, which close it.
SDL_RWops* open_resource_for_sdl(const std::filesystem::path& file);

}  // namespace hosts
