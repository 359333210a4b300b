#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What the parts of a file store share: its folder, and reading a file of it.
namespace platform::store_files {

// The folder that holds the store, its drafts and its lock.
std::filesystem::path folder_of(const std::filesystem::path& store);
// At most store_text::longest bytes, from where the open file stands. Null, with errno set, if it
// cannot be read.
std::optional<std::string> read_all(int handle);

}  // namespace platform::store_files
