#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

namespace hosts {

template <auto destroy>
struct Destroyer {
  void operator()(auto* resource) const { destroy(resource); }
};

template <class Resource, auto destroy>
using Owned = std::unique_ptr<Resource, Destroyer<destroy>>;

using OwnedSurface = Owned<SDL_Surface, SDL_FreeSurface>;
using OwnedTexture = Owned<SDL_Texture, SDL_DestroyTexture>;
using OwnedRenderer = Owned<SDL_Renderer, SDL_DestroyRenderer>;

// Throws a std::runtime_error with SDL's reason added. A host's main prints it and exits with 1.
[[noreturn]] void fail_with_sdl_error(const std::string& what);

// Beside the program in a build, and in the shared data of an installation.
std::filesystem::path resource_folder();

// For the whole process, once its window is open: memory given back while the graphics driver
// starts, beside the first images' decoding, slows that start. Left alone, glibc raises its
// threshold for giving freed blocks back after the first large image, and from then on keeps the
// memory that the others were decoded in. This low, a sprite's texture goes back too when its scene
// lets it go.
void give_back_freed_images();

// While one lives, stderr goes nowhere. The system's sound and display libraries print pages when
// they find no device, which would bury our own line about it.
class MutedStderr {
 public:
  MutedStderr();
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;
  ~MutedStderr();

 private:
  int saved_;
};

}  // namespace hosts
