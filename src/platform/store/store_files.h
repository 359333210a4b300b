#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the parts of a file store share: its folder, reading a file of it, and what the file
// system can do.
namespace platform::store_files {

// The folder that holds the store, its drafts and its lock.
std::filesystem::path folder_of(const std::filesystem::path& store);
// From where the open file stands, up to a byte more than store_text::longest, so that a longer
// file shows. Null, with errno set, if it cannot be read.
std::optional<std::string> read_all(int handle);
// All of it, however many writes that takes. Errno is set if it cannot.
bool write_all(int handle, std::string_view text);
// Whether a failed flock's errno says that the file system has no locks at all.
bool lacks_locks(int error);

// Which file a name stands for, so that one that another file has replaced is left alone.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const Identity&) const = default;
};
Identity identity_of(const struct stat& status);
// Unless another file has taken its name.
void remove_unless_replaced(const std::filesystem::path& file, Identity identity);

}  // namespace platform::store_files
