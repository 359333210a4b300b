#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/store/store_text.h"

// What the parts of a file store share: its folder, reading a file of it, and what the file
// system can do.
namespace platform::store_files {

// The folder that holds the store, its drafts and its lock.
std::filesystem::path folder_of(const std::filesystem::path& store);

struct PlainFile {
  std::string text;  // up to a byte more than store_text::longest, so that a longer file shows
  std::timespec modified;
};
enum class Locked {
  // Read whatever holds it.
  read_anyway,
  // Passed over, as EWOULDBLOCK, while another process locks it.
  pass_over,
};
// What the open file holds from where it stands, if it is a plain file.
std::optional<PlainFile> read_open_file(int handle, std::error_code& error,
                                        Locked locked = Locked::read_anyway);
// Opened without following a link and without waiting, as a pipe would make it, then read if it
// is a plain file. Otherwise null, with the error: EISDIR for a folder, EINVAL for anything else
// that is not a plain file.
std::optional<PlainFile> read_plain_file(const std::filesystem::path& file, std::error_code& error,
                                         Locked locked = Locked::read_anyway);
// What the store holds: none if it is not there. Null, with the error, if it cannot be read.
std::optional<store_text::Reading> read_store(const std::filesystem::path& store,
                                              std::error_code& error);
// All of it, however many writes that takes. Errno is set if it cannot.
bool write_all(int handle, std::string_view text);
// What to tell of a file that read_plain_file refused, or an open that follows no link.
std::string unusable(const std::error_code& error);
// Whether the process of this pid namespace lives, as far as can be seen.
bool is_alive(pid_t process);
// What errno says.
std::error_code last_error();
enum class Placing {
  placed,
  // Another file has the name.
  taken,
  // Placed by a plain rename, which may have replaced a file made just then.
  unseen,
  // Errno says why.
  failed,
};
// Gives `file` the name `name` unless another file has it: by a rename that replaces none; where
// the file system takes no flags, by a link; where it has no links either, by a plain rename once
// no file has the name.
Placing place_new(const std::filesystem::path& file, const std::filesystem::path& name);
// Whether a failed flock's errno says that the file system has no locks at all.
bool lacks_locks(int error);
// Whether a failed rename's errno says that the file system takes no flags.
bool lacks_flags(int error);
// Whether a failed link's errno says that the file system has no hard links.
bool lacks_links(int error);

}  // namespace platform::store_files
