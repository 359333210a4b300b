/*
 * Finds the folder of a store and reads an open file into memory with plain POSIX calls.
 */
#include "platform/store_files.h"

#include <unistd.h>

#include <cerrno>

#include "platform/store_text.h"

namespace platform::store_files {

std::filesystem::path folder_of(const std::filesystem::path& store) {
  // A bare file name has an empty parent path, which open() would refuse.
  return store.has_parent_path() ? store.parent_path() : ".";
}

std::optional<std::string> read_all(int handle) {
  std::string text(store_text::longest, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = read(handle, text.data() + size, text.size() - size);
    // A signal that interrupts the read is no failure, so it tries again from the same `size`.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
  return text;
}

}  // namespace platform::store_files
