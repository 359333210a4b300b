#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

// SDL's reason for what has just failed, or our own words where it leaves none, as it does for
// memory that it could not have.
std::string sdl_reason_or(std::string_view words);
// Throws a std::runtime_error "WHAT: WHY", with SDL's reason or ours. A host's main prints it and
// exits with 1.
[[noreturn]] void fail_with_sdl_error(const std::string& what, std::string_view if_sdl_is_silent);

// Beside the program in a build, and in the shared data of an installation.
std::filesystem::path resource_folder();

// For the whole process, once its window is open: memory given back while the graphics driver
// starts, beside the first images' decoding, slows that start. Left alone, glibc raises its
// threshold for giving freed blocks back after the first large image, and from then on keeps the
// memory that the others were decoded in. This low, a sprite's texture goes back too when its scene
// lets it go.
void give_back_freed_images();

// While one lives, what is written to stderr goes to `descriptor` instead, which it closes.
class SwappedStderr {
 public:
  explicit SwappedStderr(int descriptor);
  SwappedStderr(const SwappedStderr&) = delete;
  SwappedStderr& operator=(const SwappedStderr&) = delete;
  ~SwappedStderr();

 protected:
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
  int saved_;
};

// While one lives, stderr goes nowhere. The system's sound and display libraries print pages when
// they find no device, which would bury our own line about it.
class MutedStderr : SwappedStderr {
 public:
  MutedStderr();
};

// While one lives, what is written to stderr is kept in memory. A library that writes its own lines
// there names no file, so its caller can give the first one with the file's name.
class CaughtStderr : SwappedStderr {
 public:
  CaughtStderr();
  // The first line written so far, cut short where it is long, or nothing.
  std::string first_line() const;
};

}  // namespace hosts
