#include "platform/store/store_files.h"

#include <unistd.h>

#include <cerrno>

#include "platform/store/store_text.h"

namespace platform::store_files {

std::filesystem::path folder_of(const std::filesystem::path& store) {
  return store.has_parent_path() ? store.parent_path() : ".";
}

std::optional<std::string> read_all(int handle) {
  std::string text;
  char block[4096];
  while (text.size() <= store_text::longest) {
    const ssize_t got = read(handle, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  if (text.size() > store_text::longest + 1) text.resize(store_text::longest + 1);
  return text;
}

bool lacks_locks(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace platform::store_files
