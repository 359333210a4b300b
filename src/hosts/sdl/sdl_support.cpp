#include "hosts/sdl/sdl_support.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <stdexcept>

namespace hosts {

void fail_with_sdl_error(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
}

std::filesystem::path resource_folder() {
  const Owned<char, SDL_free> base(SDL_GetBasePath());
  if (!base) fail_with_sdl_error("cannot find the program's folder");
  const std::filesystem::path program_folder = base.get();
  const std::filesystem::path beside = program_folder / "resources";
  if (std::filesystem::is_directory(beside)) return beside;
  return (program_folder / KEYSNEAK_INSTALLED_RESOURCES).lexically_normal();
}

void give_back_freed_images() {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 64 << 10);
#endif
}

MutedStderr::MutedStderr() : saved_(dup(STDERR_FILENO)) {
  const int nowhere = open("/dev/null", O_WRONLY);
  dup2(nowhere, STDERR_FILENO);
  close(nowhere);
}

MutedStderr::~MutedStderr() {
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace hosts
