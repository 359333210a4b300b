#include "platform/store/drafts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>

#include "platform/parse_number.h"
#include "platform/store/store_files.h"
#include "platform/store/store_path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using store_files::folder_of;
using store_files::last_error;
using store_text::Reading;
using Outcome = Draft::Placement::Outcome;

Draft::Placement failure() {
  return {.outcome = Outcome::failed, .error = last_error(), .displaced = {}};
}

Draft::Placement outcome(Outcome outcome) {
  return {.outcome = outcome, .error = {}, .displaced = {}};
}

// Makes a rename outlast a power cut. Not every file system can, and the file is whole either way.
void sync_folder(const fs::path& store) {
  const int handle = open(folder_of(store).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

// Where a file system has no locks, the name alone must do.
void lock_or_none(int handle) {
  flock(handle, LOCK_EX | LOCK_NB);
}

bool is_hex(std::string_view text) {
  return text.size() == 8 && std::ranges::all_of(text, [](unsigned char c) {
           return std::isdigit(c) || (c >= 'a' && c <= 'f');
         });
}

// The process whose draft the name says this is: 0 for one from a game that named none.
std::optional<pid_t> writer_of(std::string_view name, std::string_view store) {
  if (!name.starts_with(store) || !name.substr(store.size()).starts_with(".new-")) return {};
  name.remove_prefix(store.size() + 5);
  if (is_hex(name)) return 0;
  const std::size_t dash = name.find('-');
  const std::optional<pid_t> writer = parse_number<pid_t>(name.substr(0, dash));
  if (dash == std::string_view::npos || !is_hex(name.substr(dash + 1)) || writer <= 0) return {};
  return writer;
}

// A name of this process's for a new file beside the store.
fs::path draft_name(const fs::path& store) {
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".new-%ld-%08x", static_cast<long>(getpid()),
                static_cast<unsigned>(std::random_device()()));
  return fs::path(store) += suffix;
}

// Nothing was replaced, or what was is unknown: the file tells what it holds now.
void read_back(Landing& landing, const fs::path& store, const std::string& text) {
  landing.other =
      store_files::read_store(landing.became_link ? followed(store) : store, landing.error);
  if (landing.other && landing.other->text == text) landing.other.reset();
}

// Where that is not what the write merged with, another game saved just before.
void displaced(Landing& landing, Draft::Placement& placed, const std::string& in_file,
               std::unique_ptr<Draft> draft) {
  landing.stands = true;
  if (!placed.displaced || placed.displaced == in_file) return;
  landing.other = store_text::read(std::move(*placed.displaced));
  landing.displaced = std::move(draft);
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
  if (handle_ >= 0) close(handle_);
}

std::error_code Draft::write(const fs::path& store, const std::string& text) {
  struct stat old{};
  const bool kept = stat(store.c_str(), &old) != 0 || fchmod(handle_, old.st_mode & 07777) == 0;
  if (!kept || !store_files::write_all(handle_, text) || fsync(handle_) != 0) return last_error();
  return {};
}

std::optional<Draft::Placement> Draft::put_in_place(const fs::path& store) {
  if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, store.c_str(), RENAME_EXCHANGE) == 0) {
    return swapped(store);
  }
  if (errno == ENOENT) return placed(first(store), store);
  if (store_files::lacks_flags(errno)) return std::nullopt;
  return failure();
}

Draft::Placement Draft::replace(const fs::path& store) {
  struct stat status{};
  if (lstat(store.c_str(), &status) != 0 && errno == ENOENT) return placed(first(store), store);
  if (rename(path_.c_str(), store.c_str()) != 0) return failure();
  return placed(outcome(Outcome::replaced_unseen), store);
}

Draft::Placement Draft::placed(Placement placement, const fs::path& store) {
  if (placement.outcome != Outcome::failed && placement.outcome != Outcome::taken) {
    sync_folder(store);
    keep();  // its name is the store's now
  }
  return placement;
}

Draft::Placement Draft::swapped(const fs::path& store) {
  sync_folder(store);
  // The handle now is the store's: take up what the name holds, and hold it as this draft.
  close(handle_);
  handle_ = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (handle_ < 0 && errno == ELOOP &&
      renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, store.c_str(), RENAME_EXCHANGE) == 0) {
    // The store became a link since it was looked for; it leads to where the save belongs.
    sync_folder(store);
    return outcome(Outcome::link);
  }
  std::optional<store_files::PlainFile> displaced;
  if (handle_ >= 0) {
    // Its writer may hold it a moment longer; the name says whose it is now.
    lock_or_none(handle_);
    std::error_code unread;
    displaced = store_files::read_open_file(handle_, unread);
  }
  if (!displaced) {
    // The save has landed all the same. What it displaced is left where it is, so that nothing of
    // it is lost.
    keep();
    return outcome(Outcome::swapped);
  }
  return {.outcome = Outcome::swapped, .error = {}, .displaced = std::move(displaced->text)};
}

// A first save must not replace another game's.
Draft::Placement Draft::first(const fs::path& store) {
  switch (store_files::place_new(path_, store)) {
    case store_files::Placing::placed:
      return outcome(Outcome::first);
    case store_files::Placing::taken:
      return outcome(Outcome::taken);
    // Safe only under the lock; without it, what the file holds now tells.
    case store_files::Placing::unseen:
      return outcome(Outcome::replaced_unseen);
    case store_files::Placing::failed:
      break;
  }
  return failure();
}

Landing land(const fs::path& store, const std::string& text, const std::string& in_file,
             bool& can_swap) {
  Landing landing;
  std::unique_ptr<Draft> draft = Draft::create(store, landing.error);
  if (!draft || (landing.error = draft->write(store, text))) return landing;
  std::optional<Draft::Placement> placed;
  if (can_swap) placed = draft->put_in_place(store);
  if (!placed) {
    can_swap = false;
    // A plain rename replaces unseen, so what another game saved since is looked for just before.
    std::optional<Reading> now = store_files::read_store(store, landing.error);
    if (!now || now->text != in_file) {
      landing.other = std::move(now);
      return landing;
    }
    placed = draft->replace(store);
  }
  switch (placed->outcome) {
    case Outcome::failed:
      landing.error = placed->error;
      return landing;
    case Outcome::swapped:
      displaced(landing, *placed, in_file, std::move(draft));
      return landing;
    case Outcome::first:
      return landing;
    case Outcome::replaced_unseen:
      landing.replaced_unseen = true;
      break;
    case Outcome::link:
      landing.became_link = true;
      break;
    case Outcome::taken:
      break;
  }
  read_back(landing, store, text);
  return landing;
}

Entries LeftDrafts::take_in(const fs::path& store, const Entries& entries, bool locked) {
  const std::string name = store.filename();
  Entries theirs;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_of(store), error)) {
    const fs::path& path = entry.path();
    if (taken_.contains(path.native())) continue;
    const std::optional<pid_t> writer = writer_of(path.filename().native(), name);
    if (!writer || (*writer == 0 ? !locked : store_files::is_alive(*writer))) continue;
    const std::optional<store_files::PlainFile> draft =
        store_files::read_plain_file(path, error, store_files::Locked::pass_over);
    if (!draft) continue;
    // Its last line may have been cut short by the kill, and pass for another value.
    for (const Entry& left : store_text::read(draft->text).entries) {
      theirs.keep_higher(left.key, left.value);
    }
    taken_.insert(path.native());
  }
  return theirs.size() == 0 ? entries : store_text::raised_to(entries, theirs);
}

void LeftDrafts::remove() {
  for (const std::string& draft : taken_) unlink(draft.c_str());
  taken_.clear();
}

}  // namespace platform
