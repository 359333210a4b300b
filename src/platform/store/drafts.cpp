#include "platform/store/drafts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>

#include "platform/parse_number.h"
#include "platform/store/store_files.h"
#include "platform/store/store_text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using store_files::folder_of;
using store_files::read_all;
using store_files::write_all;

std::error_code last_error() {
  return {errno, std::generic_category()};
}

// Makes a rename outlast a power cut. Not every file system can, and the file is whole either way.
void sync_folder(const fs::path& store) {
  const int handle = open(folder_of(store).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

// Where a file system has no locks, the name alone must do.
bool lock_or_none(int handle) {
  return flock(handle, LOCK_EX | LOCK_NB) == 0 || store_files::lacks_locks(errno);
}

// A rename with flags, which not every file system takes.
bool flags_refused(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Some shared folders have no hard links.
bool links_refused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// The process whose draft the name says this is: 0 for one from a game that named none.
std::optional<pid_t> writer_of(std::string_view name, std::string_view store) {
  const auto hex = [](std::string_view text) {
    return text.size() == 8 && std::ranges::all_of(text, [](unsigned char c) {
             return std::isxdigit(c) && !std::isupper(c);
           });
  };
  if (!name.starts_with(store) || !name.substr(store.size()).starts_with(".new-")) return {};
  name.remove_prefix(store.size() + 5);
  if (hex(name)) return 0;
  const std::size_t dash = name.find('-');
  const std::optional<pid_t> writer = parse_number<pid_t>(name.substr(0, dash));
  if (dash == std::string_view::npos || !hex(name.substr(dash + 1)) || writer <= 0) return {};
  return writer;
}

bool is_alive(pid_t process) {
  return kill(process, 0) == 0 || errno == EPERM;
}

// A name of this process's for a new file beside the store.
fs::path draft_name(const fs::path& store) {
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".new-%ld-%08x", static_cast<long>(getpid()),
                static_cast<unsigned>(std::random_device()()));
  return fs::path(store) += suffix;
}

}  // namespace

std::unique_ptr<Draft> Draft::create(const fs::path& store, std::error_code& error) {
  for (int tries = 0; tries < 100; ++tries) {
    fs::path path = draft_name(store);
    const int handle =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (handle >= 0) {
      lock_or_none(handle);
      return std::unique_ptr<Draft>(new Draft(std::move(path), handle));
    }
    if (errno != EEXIST) break;
  }
  error = last_error();
  return nullptr;
}

Draft::~Draft() {
  if (!path_.empty()) unlink(path_.c_str());
  // Only now, so that no one takes it for a killed game's.
  close(handle_);
}

std::error_code Draft::write(const fs::path& store, const std::string& text) {
  struct stat old{};
  const bool kept = stat(store.c_str(), &old) != 0 || fchmod(handle_, old.st_mode & 07777) == 0;
  if (!kept || !write_all(handle_, text) || fsync(handle_) != 0) return last_error();
  return {};
}

Draft::Placement Draft::put_in_place(const fs::path& store) {
  if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, store.c_str(), RENAME_EXCHANGE) == 0) {
    return swapped(store);
  }
  if (errno == ENOENT) return placed(first(store), store);
  if (flags_refused(errno)) return {.outcome = Placement::Outcome::cannot_swap};
  return {.error = last_error()};
}

Draft::Placement Draft::replace(const fs::path& store) {
  struct stat status{};
  if (lstat(store.c_str(), &status) != 0 && errno == ENOENT) return placed(first(store), store);
  Placement replaced{.outcome = Placement::Outcome::replaced_unseen};
  if (rename(path_.c_str(), store.c_str()) != 0) replaced.error = last_error();
  return placed(replaced, store);
}

Draft::Placement Draft::placed(Placement placement, const fs::path& store) {
  if (!placement.error && placement.outcome != Placement::Outcome::taken) {
    sync_folder(store);
    keep();  // its name is the store's now
  }
  return placement;
}

Draft::Placement Draft::swapped(const fs::path& store) {
  sync_folder(store);
  Placement placed;
  // The handle now is the store's: take up what the name holds, and hold it as this draft.
  close(handle_);
  handle_ = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (handle_ < 0 && errno == ELOOP &&
      renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, store.c_str(), RENAME_EXCHANGE) == 0) {
    // The store became a link since it was looked for; it leads to where the save belongs.
    sync_folder(store);
    placed.outcome = Placement::Outcome::link;
    return placed;
  }
  std::optional<std::string> displaced;
  if (handle_ >= 0) {
    // Its writer may hold it a moment longer; the name says whose it is now.
    flock(handle_, LOCK_EX | LOCK_NB);
    displaced = read_all(handle_);
  }
  if (!displaced) {
    // It is left where it is, so that nothing of it is lost.
    placed.error = last_error();
    keep();
    return placed;
  }
  placed.displaced = std::move(*displaced);
  return placed;
}

// A first save must not replace another game's.
Draft::Placement Draft::first(const fs::path& store) {
  using Outcome = Placement::Outcome;
  const Placement placed{.outcome = Outcome::first};
  if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, store.c_str(), RENAME_NOREPLACE) == 0) {
    return placed;
  }
  if (errno == EEXIST) return {.outcome = Outcome::taken};
  if (!flags_refused(errno)) return {.error = last_error()};
  // A link is made only where no file has the name.
  if (link(path_.c_str(), store.c_str()) == 0) {
    unlink(path_.c_str());
    return placed;
  }
  if (errno == EEXIST) return {.outcome = Outcome::taken};
  if (!links_refused(errno)) return {.error = last_error()};
  // Safe only under the lock; without it, what the file holds now tells.
  if (rename(path_.c_str(), store.c_str()) != 0) return {.error = last_error()};
  return {.outcome = Outcome::replaced_unseen};
}

std::vector<LeftDraft> left_drafts(const fs::path& store, bool locked,
                                   const std::unordered_set<std::string>& known) {
  const std::string name = store.filename();
  std::vector<LeftDraft> drafts;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_of(store), error)) {
    const fs::path& path = entry.path();
    if (known.contains(path.native())) continue;
    const std::optional<pid_t> writer = writer_of(path.filename().native(), name);
    if (!writer || (*writer == 0 ? !locked : is_alive(*writer))) continue;
    const int handle = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) continue;
    struct stat opened{};
    std::optional<std::string> text;
    if (fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) && lock_or_none(handle)) {
      text = read_all(handle);
    }
    close(handle);
    if (!text) continue;
    drafts.push_back({path, store_files::identity_of(opened),
                      store_text::read(std::string(store_text::whole_lines(*text))).entries});
  }
  return drafts;
}

}  // namespace platform
