#include "platform/file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "platform/parse_number.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Entry = MemoryStore::Entry;
using Value = MemoryStore::Value;

// The game writes some sixty bytes, so a file far longer is not its own.
constexpr std::size_t longest_file = 64 * 1024;
constexpr char blanks[] = " \t";
constexpr int damaged_copies = 100;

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

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

bool is_key(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

const Value* find(const std::vector<Entry>& entries, const std::string& key) {
  const auto entry = std::ranges::find(entries, key, &Entry::key);
  return entry == entries.end() ? nullptr : &entry->value;
}

// Of two values of a kind, the higher, true above false; of two kinds, the first.
Value higher(const Value& first, const Value& second) {
  return std::visit(
      [&](auto value) -> Value {
        const auto* other = std::get_if<decltype(value)>(&second);
        return other ? std::max(value, *other) : value;
      },
      first);
}

// A key that stands twice counts its higher value.
void put(std::vector<Entry>& entries, const std::string& key, Value value) {
  const auto entry = std::ranges::find(entries, key, &Entry::key);
  if (entry == entries.end()) {
    entries.push_back({key, value});
  } else {
    entry->value = higher(entry->value, value);
  }
}

bool read_line(std::string_view line, std::vector<Entry>& entries) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (trimmed(line).empty()) return true;

  const std::size_t equals = line.find('=');
  const std::string key(trimmed(line.substr(0, equals)));
  if (equals == std::string_view::npos || !is_key(key)) return false;

  std::string_view value = trimmed(line.substr(equals + 1));
  if (value == "true" || value == "false") {
    put(entries, key, value == "true");
    return true;
  }
  if (value.size() > 1 && value[0] == '+' && std::isdigit(static_cast<unsigned char>(value[1]))) {
    value.remove_prefix(1);
  }
  const std::optional<int> number = parse_number<int>(value);
  if (number) put(entries, key, *number);
  return number.has_value();
}

std::string text_of(const std::vector<Entry>& entries) {
  std::ostringstream text;
  text << std::boolalpha;
  for (const Entry& entry : entries) {
    std::visit([&](auto value) { text << entry.key << '=' << value << '\n'; }, entry.value);
  }
  return text.str();
}

// Each value from `mine` or `theirs`, whichever changed it since `base`; the higher if both did.
std::vector<Entry> merged(const std::vector<Entry>& base, const std::vector<Entry>& mine,
                          const std::vector<Entry>& theirs) {
  const auto pick = [&](const std::string& key) {
    const Value* before = find(base, key);
    const Value* ours = find(mine, key);
    const Value* other = find(theirs, key);
    const auto same = [](const Value* one, const Value* another) {
      return one ? another && *one == *another : !another;
    };
    if (!other || same(other, before)) return *ours;
    if (!ours || same(ours, before)) return *other;
    return higher(*ours, *other);
  };
  std::vector<Entry> entries;
  for (const Entry& entry : mine) entries.push_back({entry.key, pick(entry.key)});
  for (const Entry& entry : theirs) {
    if (!find(mine, entry.key)) entries.push_back({entry.key, pick(entry.key)});
  }
  return entries;
}

bool write_all(int handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(handle, text.data(), text.size());
    if (written < 0 && errno != EINTR) return false;
    if (written > 0) text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> read_all(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string text(longest_file, '\0');
  stream.read(text.data(), longest_file);
  if (!stream.is_open() || stream.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(stream.gcount()));
  return text;
}

// A draft is named for the process that writes it, which holds a lock on it until it is in place.
// So a draft of no living process that no one holds is left over from a game that was killed.
std::string draft_suffix(unsigned random) {
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".new-%ld-%08x", static_cast<long>(getpid()), random);
  return suffix;
}

// The process whose draft the name says this is: 0 for one from a game that named none, which
// held the store's lock as long as it ran.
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

// A new file beside the store, so that no one else's file or a link's target is ever written.
int create_draft(const fs::path& file, fs::path& draft) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    draft = with_suffix(file, draft_suffix(random()));
    const int handle =
        open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (handle >= 0) {
      flock(handle, LOCK_EX | LOCK_NB);  // where there are no locks, the name alone must do
      return handle;
    }
    if (errno != EEXIST) return -1;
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

// What a write put in the store's place, and, where that is known, what it replaced.
struct Replacement {
  std::error_code error;
  std::optional<std::string> replaced;
};

// Without the lock, the draft and the store change places in one step, so the writer learns what it
// replaced. Where the file system cannot do that, the draft replaces the store, and the writer
// learns nothing.
Replacement put_in_place(const fs::path& draft, const fs::path& file, bool locked) {
  Replacement result;
  if (locked) {
    if (rename(draft.c_str(), file.c_str()) != 0) result.error = last_error();
    return result;
  }
  if (renameat2(AT_FDCWD, draft.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
    result.replaced = read_all(draft);
    unlink(draft.c_str());
    if (!result.replaced) result.error = last_error();
    return result;
  }
  if (errno == ENOENT) {
    // A first write must not replace another game's. If there is one now, the writer looks again.
    if (renameat2(AT_FDCWD, draft.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) {
      result.replaced = "";
    } else if (errno != EEXIST) {
      result.error = last_error();
    }
    return result;
  }
  if (rename(draft.c_str(), file.c_str()) != 0) result.error = last_error();
  return result;
}

Replacement replace_file(const fs::path& file, const std::string& text, bool locked) {
  std::error_code error;
  fs::create_directories(folder_of(file), error);
  if (error) return {error, {}};
  fs::path draft;
  const int handle = create_draft(file, draft);
  if (handle < 0) return {last_error(), {}};

  // The store keeps its mode; a new one gets the umask's.
  struct stat old{};
  const bool kept = stat(file.c_str(), &old) != 0 || fchmod(handle, old.st_mode & 07777) == 0;
  if (!kept || !write_all(handle, text) || fsync(handle) != 0) error = last_error();
  Replacement result{error, {}};
  if (!error) result = put_in_place(draft, file, locked);
  unlink(draft.c_str());  // if it is still there: the name is this process's alone
  if (!result.error) sync_folder(folder_of(file));
  // Only now, so that no one takes the draft for a dead game's.
  close(handle);
  return result;
}

}  // namespace

// Held only for one read, merge and write. A game may wait a little for another one's write, but
// not for one of an older kind, which holds it as long as it runs.
class FileStore::Lock {
 public:
  Lock(const fs::path& file, std::chrono::milliseconds patience)
      : file_(with_suffix(file, ".lock")), patience_(patience) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    handle_ = open(file_.c_str(), O_RDWR | O_CREAT | flags, 0666);
    // A lock needs no right to write.
    if (handle_ < 0 && (errno == EACCES || errno == EROFS)) {
      handle_ = open(file_.c_str(), O_RDONLY | flags);
    }
    if (handle_ < 0) {
      trouble_ = errno == ELOOP ? "a link" : errno == EISDIR ? "a folder" : std::strerror(errno);
      // Where it cannot even be made, the store cannot be written either, and a flush says so.
      struct stat status{};
      worth_telling_ = lstat(file_.c_str(), &status) == 0;
      return;
    }
    struct stat status{};
    if (fstat(handle_, &status) != 0 || !S_ISREG(status.st_mode)) {
      trouble_ = "not a plain file";
    } else {
      trouble_ = wait_for_lock();
      timed_out_ = trouble_ == held_elsewhere;
    }
    if (!trouble_.empty()) {
      close(handle_);
      handle_ = -1;
    }
  }
  ~Lock() {
    if (handle_ >= 0) close(handle_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  bool held() const { return handle_ >= 0; }
  bool timed_out() const { return timed_out_; }
  // Why it is not held, if that is news.
  std::optional<std::string> trouble() const {
    if (held() || !worth_telling_) return std::nullopt;
    return "cannot use " + file_.string() + " (" + trouble_ + "); saving without it";
  }

 private:
  static constexpr char held_elsewhere[] = "held by another game";

  std::string wait_for_lock() const {
    using namespace std::chrono_literals;
    for (auto waited = 0ms; flock(handle_, LOCK_EX | LOCK_NB) != 0; waited += 10ms) {
      if (errno != EWOULDBLOCK) return "no locks on its file system";
      if (waited >= patience_) return held_elsewhere;
      std::this_thread::sleep_for(10ms);
    }
    return "";
  }

  fs::path file_;
  std::chrono::milliseconds patience_;
  int handle_ = -1;
  std::string trouble_;
  bool worth_telling_ = true;
  bool timed_out_ = false;
};

FileStore::FileStore(const fs::path& file, Log& log) : file_(followed(file)), log_(log) {
  std::error_code error;
  const fs::file_type type = fs::status(file_, error).type();
  // Such as /dev/null, which needs no lock beside it.
  if (type != fs::file_type::not_found && type != fs::file_type::regular) {
    leave_file_alone("cannot be read");
    return;
  }
  fs::create_directories(folder_of(file_), error);
  const Lock lock(file_, lock_patience_);
  report(lock);
  remove_dead_drafts(lock.held());

  std::optional<Reading> reading = read_file(error);
  if (!reading) {
    leave_file_alone("cannot be read");
    return;
  }
  if (reading->damaged) set_damaged_file_aside();
  replace_entries(reading->entries);
  saved_ = std::move(reading->entries);
  saved_text_ = std::move(reading->text);
}

void FileStore::report(const Lock& lock) {
  // Held once for so long, it will be again: no save need wait for it.
  if (lock.timed_out()) lock_patience_ = {};
  const std::optional<std::string> trouble = lock.trouble();
  if (trouble && !std::exchange(lock_trouble_reported_, true)) log_.warn(*trouble);
}

std::optional<FileStore::Reading> FileStore::read_file(std::error_code& error) const {
  const fs::file_type type = fs::status(file_, error).type();
  if (type == fs::file_type::not_found) {
    error.clear();
    return Reading{};
  }
  if (type != fs::file_type::regular) {
    if (!error) {
      error = std::make_error_code(type == fs::file_type::directory ? std::errc::is_a_directory
                                                                    : std::errc::invalid_argument);
    }
    return std::nullopt;
  }
  std::optional<std::string> text = read_all(file_);
  if (!text) {
    error = last_error();
    return std::nullopt;
  }
  return reading_of(std::move(*text));
}

FileStore::Reading FileStore::reading_of(std::string text) {
  Reading reading{text, {}, text.empty()};
  if (text.size() == longest_file) {
    reading.damaged = true;
    text.resize(text.rfind('\n') + 1);  // half a number would pass for a whole one
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!read_line(line, reading.entries)) reading.damaged = true;
  }
  return reading;
}

void FileStore::set_damaged_file_aside() {
  // A link and not a rename: until the next flush the readable lines are nowhere else. Earlier
  // damaged files are kept too, up to a hundred; then the oldest goes.
  const auto keep_as = [&](const fs::path& kept) {
    std::error_code error;
    fs::create_hard_link(file_, kept, error);
    if (error && error != std::errc::file_exists) fs::copy_file(file_, kept, error);
    return error;
  };
  std::vector<fs::path> copies;
  for (int copy = 1; copy <= damaged_copies; ++copy) {
    const fs::path kept =
        with_suffix(file_, copy == 1 ? ".damaged" : ".damaged." + std::to_string(copy));
    std::error_code error = keep_as(kept);
    if (error == std::errc::file_exists && !fs::equivalent(file_, kept, error)) {
      copies.push_back(kept);
      continue;
    }
    if (error) break;
    return log_.warn(file_.string() + " is damaged; going on with what can be read, and keeping " +
                     "it as " + kept.string());
  }
  const auto last_written = [](const fs::path& file) {
    std::error_code error;
    return fs::last_write_time(file, error);
  };
  const auto oldest = std::ranges::min_element(copies, {}, last_written);
  fs::path draft = with_suffix(file_, draft_suffix(std::random_device()()));
  if (copies.size() == damaged_copies && !keep_as(draft) &&
      rename(draft.c_str(), oldest->c_str()) == 0) {
    return log_.warn(file_.string() + " is damaged; going on with what can be read, and keeping " +
                     "it as " + oldest->string() + " in place of the oldest copy");
  }
  unlink(draft.c_str());
  leave_file_alone("is damaged and cannot be set aside");
}

void FileStore::remove_dead_drafts(bool locked) const {
  const std::string store = file_.filename();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_of(file_), error)) {
    const fs::path& draft = entry.path();
    const std::optional<pid_t> writer = writer_of(draft.filename().native(), store);
    if (!writer || (*writer == 0 ? !locked : is_alive(*writer))) continue;
    const int handle = open(draft.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) continue;
    struct stat opened{}, named{};
    if (fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) &&
        flock(handle, LOCK_EX | LOCK_NB) == 0 && lstat(draft.c_str(), &named) == 0 &&
        same_file(opened, named)) {
      unlink(draft.c_str());
    }
    close(handle);
  }
}

void FileStore::leave_file_alone(const std::string& trouble) {
  may_replace_file_ = false;
  log_.warn(file_.string() + " " + trouble + "; progress will not be saved");
}

void FileStore::flush() {
  if (!may_replace_file_ || entries() == saved_) return;

  const Lock lock(file_, lock_patience_);
  report(lock);
  remove_dead_drafts(lock.held());

  std::error_code error;
  std::vector<Entry> mine = entries();
  // Without the lock, a write that replaced another game's goes again, with what that one held.
  for (int round = 0; round < 10 && !error; ++round) {
    const std::optional<Reading> on_disk = read_file(error);
    if (!on_disk) break;
    if (on_disk->damaged && on_disk->text != saved_text_) set_damaged_file_aside();
    if (!may_replace_file_) return;

    const std::vector<Entry> result = merged(saved_, mine, on_disk->entries);
    std::string text = on_disk->text;
    if (result != on_disk->entries) {
      text = text_of(result);
      const Replacement replacement = replace_file(file_, text, lock.held());
      error = replacement.error;
      if (error) break;
      std::optional<std::string> replaced = replacement.replaced;
      if (!lock.held() && !replaced) {
        std::error_code unread;
        const std::optional<Reading> now = read_file(unread);
        if (now && now->text != text) replaced = now->text;
      }
      if (!lock.held() && replaced && *replaced != on_disk->text) {
        mine = merged(saved_, result, reading_of(*replaced).entries);
        continue;
      }
    }
    replace_entries(result);
    saved_ = result;
    saved_text_ = std::move(text);
    return;
  }
  if (error && !std::exchange(write_failure_reported_, true)) {
    log_.warn("cannot write " + file_.string() + " (" + error.message() +
              "); progress will last only until the game is closed");
  }
}

}  // namespace platform
