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

bool write_all(int handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(handle, text.data(), text.size());
    if (written < 0 && errno != EINTR) return false;
    if (written > 0) text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool lacks_locks(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

Identity identity_of(const struct stat& status) {
  return {status.st_dev, status.st_ino};
}

void remove_unless_replaced(const std::filesystem::path& file, Identity identity) {
  struct stat named{};
  if (lstat(file.c_str(), &named) == 0 && identity_of(named) == identity) unlink(file.c_str());
}

}  // namespace platform::store_files
