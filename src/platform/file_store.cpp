#include "platform/file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "platform/parse_number.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The game writes some sixty bytes, so a file far longer is not its own.
constexpr std::size_t longest_file = 64 * 1024;

std::error_code last_error() {
  return {errno, std::generic_category()};
}

fs::path with_suffix(fs::path file, const std::string& suffix) {
  return file += suffix;
}

fs::path folder_of(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : ".";
}

// A store that is a link is read and replaced where the link leads.
fs::path followed(fs::path file) {
  std::error_code error;
  for (int links = 0; links < 40 && fs::is_symlink(file, error); ++links) {
    const fs::path target = fs::read_symlink(file, error);
    if (error) break;
    file = target.is_absolute() ? target : folder_of(file) / target;
  }
  return file;
}

bool is_key(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

bool write_all(int handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(handle, text.data(), text.size());
    if (written < 0 && errno != EINTR) return false;
    if (written > 0) text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A new file beside the store, so that no one else's file or a link's target is ever written.
int create_draft(const fs::path& file, fs::path& draft) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".new-%08x", random());
    draft = with_suffix(file, suffix);
    const int handle =
        open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (handle >= 0 || errno != EEXIST) return handle;
  }
  return -1;
}

// Makes a rename outlast a power cut. Not every file system can, and the file is whole either way.
void sync_folder(const fs::path& folder) {
  const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

std::error_code replace_file(const fs::path& file, const std::string& text) {
  std::error_code error;
  fs::create_directories(folder_of(file), error);
  if (error) return error;
  fs::path draft;
  const int handle = create_draft(file, draft);
  if (handle < 0) return last_error();

  // The store keeps its mode; a new one gets the umask's.
  struct stat old{};
  const bool kept = stat(file.c_str(), &old) != 0 || fchmod(handle, old.st_mode & 07777) == 0;
  if (!kept || !write_all(handle, text) || fsync(handle) != 0) error = last_error();
  if (close(handle) != 0 && !error) error = last_error();
  if (!error && rename(draft.c_str(), file.c_str()) != 0) error = last_error();
  if (error) {
    unlink(draft.c_str());
  } else {
    sync_folder(folder_of(file));
  }
  return error;
}

}  // namespace

FileStore::FileStore(const fs::path& file, Log& log) : file_(followed(file)), log_(log) {
  if (!lock()) {
    may_replace_file_ = false;
    log_.warn(file_.string() +
              " is in use by another game; progress will last only until this one is closed");
  }
  load();
}

FileStore::~FileStore() {
  if (lock_ >= 0) close(lock_);
}

// The store's own file is replaced at every flush, so the lock has a file of its own.
bool FileStore::lock() {
  std::error_code error;
  fs::create_directories(folder_of(file_), error);
  const fs::path lock_file = with_suffix(file_, ".lock");
  lock_ = open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  // Where no lock file can be made, no store can be written either, and a flush says so.
  return lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

void FileStore::load() {
  std::error_code error;
  const fs::file_type type = fs::status(file_, error).type();
  if (type == fs::file_type::not_found) return;

  std::ifstream stream;
  if (type == fs::file_type::regular) stream.open(file_, std::ios::binary);
  std::string text(longest_file, '\0');
  stream.read(text.data(), longest_file);
  if (!stream.is_open() || stream.bad()) return leave_file_alone("cannot be read");
  text.resize(static_cast<std::size_t>(stream.gcount()));

  bool damaged = text.empty();
  if (text.size() == longest_file) {
    damaged = true;
    text.resize(text.rfind('\n') + 1);  // half a number would pass for a whole one
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!read_line(line)) damaged = true;
  }

  // A store in use is the other game's to set aside.
  if (damaged && may_replace_file_) {
    set_damaged_file_aside();
  } else {
    saved_ = entries();
  }
}

bool FileStore::read_line(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) return true;

  const std::size_t equals = line.find('=');
  const std::string key(line.substr(0, equals));
  if (equals == std::string_view::npos || !is_key(key)) return false;

  const std::string_view value = line.substr(equals + 1);
  if (value == "true" || value == "false") {
    set(key, value == "true");
    return true;
  }
  const std::optional<int> number = parse_number<int>(value);
  if (number) set(key, *number);
  return number.has_value();
}

void FileStore::set_damaged_file_aside() {
  // A link and not a rename: until the next flush the readable lines are nowhere else. An earlier
  // damaged file is kept too.
  for (int copy = 1; copy <= 100; ++copy) {
    const fs::path kept =
        with_suffix(file_, copy == 1 ? ".damaged" : ".damaged." + std::to_string(copy));
    std::error_code error;
    fs::create_hard_link(file_, kept, error);
    if (error && error != std::errc::file_exists) fs::copy_file(file_, kept, error);
    if (error == std::errc::file_exists && !fs::equivalent(file_, kept, error)) continue;
    if (error) break;
    return log_.warn(file_.string() + " is damaged; going on with what can be read, and keeping " +
                     "it as " + kept.string());
  }
  leave_file_alone("is damaged and cannot be set aside");
}

void FileStore::leave_file_alone(const std::string& trouble) {
  may_replace_file_ = false;
  log_.warn(file_.string() + " " + trouble + "; progress will not be saved");
}

void FileStore::flush() {
  if (!may_replace_file_ || entries() == saved_) return;

  std::ostringstream text;
  text << std::boolalpha;
  for (const Entry& entry : entries()) {
    std::visit([&](auto value) { text << entry.key << '=' << value << '\n'; }, entry.value);
  }

  const std::error_code error = replace_file(file_, text.str());
  if (!error) {
    saved_ = entries();
  } else if (!std::exchange(write_failure_reported_, true)) {
    log_.warn("cannot write " + file_.string() + " (" + error.message() +
              "); progress will last only until the game is closed");
  }
}

}  // namespace platform
