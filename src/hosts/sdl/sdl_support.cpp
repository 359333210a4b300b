/*
 * Turns SDL's failures into exceptions, finds the resources, tunes how memory is given back and
 * redirects stderr for a while. The redirection swaps the file descriptor and not the stream, so
 * it also covers libraries that write to the descriptor directly.
 */
#include "hosts/sdl/sdl_support.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace hosts {

std::string sdl_reason_or(std::string_view words) {
  const std::string reason = SDL_GetError();
  return reason.empty() ? std::string(words) : reason;
}

void fail_with_sdl_error(const std::string& what, std::string_view if_sdl_is_silent) {
  throw std::runtime_error(what + ": " + sdl_reason_or(if_sdl_is_silent));
}

std::filesystem::path resource_folder() {
  const Owned<char, SDL_free> base(SDL_GetBasePath());
  if (!base) fail_with_sdl_error("cannot find the program's folder", "the system does not say");
  const std::filesystem::path program_folder = base.get();
  const std::filesystem::path beside = program_folder / "resources";
  if (std::filesystem::is_directory(beside)) return beside;
  return (program_folder / KEYSNEAK_INSTALLED_RESOURCES).lexically_normal();
}

void give_back_freed_images() {
#ifdef M_MMAP_THRESHOLD
  // 64 KiB. Setting it by hand also stops glibc from adjusting it.
  mallopt(M_MMAP_THRESHOLD, 64 << 10);
#endif
}

SwappedStderr::SwappedStderr(int descriptor) : descriptor_(descriptor), saved_(-1) {
  if (descriptor_ < 0) return;  // then stderr stays as it is
  // What the stream still holds was written before the swap, and belongs to the old stderr.
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  dup2(descriptor_, STDERR_FILENO);
}

SwappedStderr::~SwappedStderr() {
  if (descriptor_ < 0) return;
  // Flushed before the old stderr is back, or late output would land there.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  close(descriptor_);
}

MutedStderr::MutedStderr() : SwappedStderr(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}

CaughtStderr::CaughtStderr() : SwappedStderr(memfd_create("stderr", MFD_CLOEXEC)) {}

std::string CaughtStderr::first_line() const {
  std::array<char, 200> start{};
  // Reads from offset 0 whatever has been written: stderr shares this descriptor's offset, which
  // stands behind the last output.
  const ssize_t count = descriptor() < 0 ? 0 : pread(descriptor(), start.data(), start.size(), 0);
  const std::string_view written(start.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
  // Without a line break, find gives npos and all that was read is kept, at most 200 bytes.
  return std::string(written.substr(0, written.find('\n')));
}

}  // namespace hosts
