#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What the parts of a file store share: its folder, reading a file of it, and what the file
// system can do.
namespace platform::store_files {

// The folder that holds the store, its drafts and its lock.
std::filesystem::path folder_of(const std::filesystem::path& store);
// From where the open file stands, up to a byte more than store_text::longest, so that a longer
// file shows. Null, with errno set, if it cannot be read.
std::optional<std::string> read_all(int handle);
// Whether a failed flock's errno says that the file system has no locks at all.
bool lacks_locks(int error);

}  // namespace platform::store_files
