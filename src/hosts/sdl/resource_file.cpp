#include "hosts/sdl/resource_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace hosts {
namespace {

std::string why_not_opened(int error) {
  switch (error) {
    case ENOENT:
      return "there is no such file";
    case EACCES:
      return "there is no right to read it";
    case ELOOP:
      return "its links go round in a loop";
    case ENOTDIR:
      return "a part of its path is not a folder";
    default:
      return std::generic_category().message(error);
  }
}

const char* not_plain(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a plain file";
  if (S_ISSOCK(mode)) return "it is a socket, not a plain file";
  // stat follows links, so what is left is a device.
  return "it is a device, not a plain file";
}

// Why a file that is open cannot be a resource, or nothing.
std::string unfit(int descriptor) {
  struct stat status{};
  if (fstat(descriptor, &status) != 0) return "cannot read it";
  if (!S_ISREG(status.st_mode)) return not_plain(status.st_mode);
  if (status.st_size == 0) return "it is empty";
  if (static_cast<std::uintmax_t>(status.st_size) > largest_resource_bytes) {
    return "it holds " + std::to_string(status.st_size) + " bytes, more than a resource may, " +
           std::to_string(largest_resource_bytes >> 20) + " MiB";
  }
  return {};
}

}  // namespace

void close_file(std::FILE* file) {
  std::fclose(file);
}

void fail_to_load(const std::filesystem::path& file, std::string_view why) {
  throw std::runtime_error("cannot load " + file.string() + ": " + std::string(why));
}

OwnedFile open_resource(const std::filesystem::path& file) {
  // Opening a named pipe waits for a writer unless it does not block, and no signal ends that wait.
  const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    // A socket cannot be opened at all.
    struct stat status{};
    if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      fail_to_load(file, not_plain(status.st_mode));
    }
    fail_to_load(file, why_not_opened(error));
  }
  const std::string why = unfit(descriptor);
  std::FILE* opened = why.empty() ? fdopen(descriptor, "rb") : nullptr;
  if (opened) return OwnedFile(opened);
  close(descriptor);
  fail_to_load(file, why.empty() ? "cannot read it" : why);
}

SDL_RWops* open_resource_for_sdl(const std::filesystem::path& file) {
  OwnedFile opened = open_resource(file);
  SDL_RWops* source = SDL_RWFromFP(opened.get(), SDL_TRUE);
  if (!source) fail_with_sdl_error("cannot load " + file.string(), "out of memory");
  opened.release();
  return source;
}

}  // namespace hosts
