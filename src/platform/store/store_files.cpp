/*
 * Reads, writes and places the files of a store through system calls, and sorts their errno values
 * into outcomes a caller can act on. A read passes from read_store to read_plain_file, which opens
 * and closes the handle, and on to read_open_file, which checks the kind of file before taking its
 * bytes. Failures travel as an error_code or in errno itself, so errno must be taken before
 * another call can change it.
 */
#include "platform/store/store_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace platform::store_files {
namespace {

// From where the open file stands, up to a byte more than store_text::longest.
bool read_all(int handle, std::string& text) {
  char block[65536];
  // At exactly `longest` bytes it must read once more, to tell a full file from a longer one. Full
  // blocks reach that after 256 rounds; the next may overshoot by up to 65536 bytes, which is cut
  // to one.
  while (text.size() <= store_text::longest) {
    const ssize_t got = read(handle, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  if (text.size() > store_text::longest + 1) text.resize(store_text::longest + 1);
  return true;
}

}  // namespace

std::filesystem::path folder_of(const std::filesystem::path& store) {
  return store.has_parent_path() ? store.parent_path() : ".";
}

std::optional<PlainFile> read_open_file(int handle, std::error_code& error, Locked locked) {
  struct stat status{};
  if (fstat(handle, &status) != 0) {
    error = last_error();
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    error = std::make_error_code(S_ISDIR(status.st_mode) ? std::errc::is_a_directory
                                                         : std::errc::invalid_argument);
    return std::nullopt;
  }
  // EWOULDBLOCK is not among the errors of lacks_locks, so a file locked elsewhere is refused,
  // while one on a file system without locks is still read. A lock gained here lasts until the
  // handle is closed.
  if (locked == Locked::pass_over && flock(handle, LOCK_EX | LOCK_NB) != 0 && !lacks_locks(errno)) {
    error = last_error();
    return std::nullopt;
  }
  PlainFile file{.text = {}, .modified = status.st_mtim};
  if (!read_all(handle, file.text)) {
    error = last_error();
    return std::nullopt;
  }
  return file;
}

std::optional<PlainFile> read_plain_file(const std::filesystem::path& file, std::error_code& error,
                                         Locked locked) {
  const int handle = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    error = last_error();
    return std::nullopt;
  }
  std::optional<PlainFile> read = read_open_file(handle, error, locked);
  close(handle);
  return read;
}

std::optional<store_text::Reading> read_store(const std::filesystem::path& store,
                                              std::error_code& error) {
  std::optional<PlainFile> file = read_plain_file(store, error);
  if (file) return store_text::read(std::move(file->text));
  if (error != std::errc::no_such_file_or_directory) return std::nullopt;
  // A missing store is no failure: it gives an empty reading that is not damaged, whereas a file
  // of no bytes goes through store_text::read and counts as damaged.
  error.clear();
  return store_text::Reading{};
}

bool write_all(int handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(handle, text.data(), text.size());
    // An interrupted write is tried again with the same text; after a failure, part of the text
    // may already be written.
    if (written < 0 && errno != EINTR) return false;
    if (written > 0) text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string unusable(const std::error_code& error) {
  if (error == std::errc::too_many_symbolic_link_levels) return "a link";
  if (error == std::errc::is_a_directory) return "a folder";
  if (error == std::errc::invalid_argument) return "not a plain file";
  return error.message();
}

std::error_code last_error() {
  return {errno, std::generic_category()};
}

Placing place_new(const std::filesystem::path& file, const std::filesystem::path& name) {
  if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
    return Placing::placed;
  }
  if (errno == EEXIST) return Placing::taken;
  if (!lacks_flags(errno)) return Placing::failed;
  // A link is made only where no file has the name.
  if (link(file.c_str(), name.c_str()) == 0) {
    unlink(file.c_str());
    return Placing::placed;
  }
  if (errno == EEXIST) return Placing::taken;
  if (!lacks_links(errno)) return Placing::failed;
  // lstat does not follow links, so even a link that leads nowhere counts as having the name.
  struct stat there{};
  if (lstat(name.c_str(), &there) == 0) return Placing::taken;
  if (errno != ENOENT) return Placing::failed;
  return rename(file.c_str(), name.c_str()) == 0 ? Placing::unseen : Placing::failed;
}

bool is_alive(pid_t process) {
  // Signal 0 is only a check and sends nothing; EPERM means that the process exists but may not be
  // signalled.
  return kill(process, 0) == 0 || errno == EPERM;
}

bool lacks_locks(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

bool lacks_flags(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool lacks_links(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace platform::store_files
