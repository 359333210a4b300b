#include "platform/file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <thread>
#include <utility>

#include "platform/store_files.h"
#include "platform/store_lock.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using store_files::folder_of;
using store_text::Merge;
using store_text::Reading;

constexpr int damaged_copies = 100;

fs::path with_suffix(fs::path file, const std::string& suffix) {
  return file += suffix;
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

std::optional<std::string> read_all(const fs::path& file) {
  const int handle = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return std::nullopt;
  std::optional<std::string> text = store_files::read_all(handle);
  const int error = errno;
  close(handle);
  errno = error;
  return text;
}

}  // namespace

FileStore::FileStore(const fs::path& file, Log& log) : file_(followed(file)), log_(log) {
  std::error_code error;
  const fs::file_type type = fs::status(file_, error).type();
  // Such as /dev/null, which needs no lock beside it.
  if (type != fs::file_type::not_found && type != fs::file_type::regular) {
    leave_file_alone("cannot be read");
    return;
  }
  fs::create_directories(folder_of(file_), error);
  const StoreLock lock(file_, lock_patience);
  report(lock);

  std::optional<Reading> reading = read_file(error);
  if (!reading) {
    leave_file_alone("cannot be read");
    return;
  }
  if (reading->damaged) set_damaged_file_aside();
  replace_entries(reading->entries);
  saved_ = std::move(reading->entries);
  saved_text_ = std::move(reading->text);
  take_in_left_drafts(lock.held());
}

FileStore::~FileStore() {
  if (unsettled_) flush();
  // Whatever of it no save holds yet, the next game takes in.
  if (unsettled_ && displaced_) displaced_->keep();
}

void FileStore::report(const StoreLock& lock) {
  const std::optional<std::string> trouble = lock.trouble();
  if (trouble && !std::exchange(lock_trouble_reported_, true)) log_.warn(*trouble);
  const std::optional<std::string> delay = lock.delay();
  if (delay && !std::exchange(lock_delay_reported_, true)) log_.warn(*delay);
}

std::optional<Reading> FileStore::read_file(std::error_code& error) const {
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
    error = {errno, std::generic_category()};
    return std::nullopt;
  }
  return store_text::read(std::move(*text));
}

void FileStore::take_in_left_drafts(bool locked) {
  for (LeftDraft& draft : left_drafts(file_, locked)) {
    if (std::ranges::find(left_drafts_, draft.path, &LeftDraft::path) != left_drafts_.end()) {
      continue;
    }
    replace_entries(store_text::merged(entries(), entries(), draft.entries, Merge::upward));
    left_drafts_.push_back(std::move(draft));
  }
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
  const fs::path draft = draft_name(file_);
  if (copies.size() == damaged_copies && !keep_as(draft) &&
      rename(draft.c_str(), oldest->c_str()) == 0) {
    return log_.warn(file_.string() + " is damaged; going on with what can be read, and keeping " +
                     "it as " + oldest->string() + " in place of the oldest copy");
  }
  unlink(draft.c_str());
  leave_file_alone("is damaged and cannot be set aside");
}

void FileStore::leave_file_alone(const std::string& trouble) {
  may_replace_file_ = false;
  log_.warn(file_.string() + " " + trouble + "; progress will not be saved");
}

void FileStore::flush() {
  if (!may_replace_file_ || (entries() == saved_ && left_drafts_.empty() && !unsettled_)) return;

  const StoreLock lock(file_, lock_patience);
  report(lock);
  take_in_left_drafts(lock.held());
  // What another game saved under the lock is all there is. Without it, what the file holds may
  // be another game's draft that misses what was saved meanwhile.
  const Saved saved = save(lock.held() ? Merge::exact : Merge::upward);
  unsettled_ = saved != Saved::saved;
  if (saved == Saved::unsettled && !std::exchange(unsettled_reported_, true)) {
    log_.warn("other games kept replacing " + file_.string() +
              " while this one saved; trying again at the next save and when the game closes");
  }
}

FileStore::Saved FileStore::failed(const std::error_code& error) {
  if (!std::exchange(write_failure_reported_, true)) {
    log_.warn("cannot write " + file_.string() + " (" + error.message() +
              "); progress will last only until the game is closed");
  }
  return Saved::failed;
}

// Each write learns what it displaced. Where that is not what it merged with, another game saved
// meanwhile: that is merged in too, and written again.
FileStore::Saved FileStore::save(Merge merge) {
  std::error_code error;
  std::optional<Reading> found = read_file(error);
  if (!found) return failed(error);
  if (found->damaged && found->text != saved_text_) set_damaged_file_aside();
  if (!may_replace_file_) return Saved::failed;

  // What the file holds, as far as this game knows, and what it is to hold.
  Reading in_file = std::move(*found);
  std::vector<Entry> wanted = store_text::merged(saved_, entries(), in_file.entries, merge);
  const auto give_up = std::chrono::steady_clock::now() + settling_time;
  std::minstd_rand random(std::random_device{}());
  for (int round = 0; wanted != in_file.entries; ++round) {
    if (round > 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        replace_entries(std::move(wanted));
        return Saved::unsettled;
      }
      // Two games that displace each other's saves would go on doing so in step.
      const int longest_wait = 1 << std::min(round, 5);
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution(0, longest_wait * 1000)(random)));
    }
    std::unique_ptr<Draft> draft = Draft::create(file_, error);
    const std::string text = store_text::text_of(wanted);
    if (!draft) return failed(error);
    if ((error = draft->write(file_, text))) return failed(error);
    Draft::Placement placed = draft->put_in_place(file_);
    if (placed.error) return failed(placed.error);

    using Outcome = Draft::Placement::Outcome;
    Reading written{text, wanted};
    std::optional<Reading> other;
    if (placed.outcome == Outcome::swapped && placed.displaced != in_file.text) {
      other = store_text::read(std::move(placed.displaced));
    } else if (placed.outcome != Outcome::swapped && placed.outcome != Outcome::first) {
      // Nothing was replaced, or what was is unknown: the file tells what it holds now.
      other = read_file(error);
      if (!other) return failed(error);
      if (other->text == text) other.reset();
    }
    if (!other) {
      in_file = std::move(written);
      break;
    }
    wanted = store_text::merged(in_file.entries, wanted, other->entries, Merge::upward);
    if (placed.outcome == Outcome::swapped) {
      in_file = std::move(written);
      // Until a save holds it, what the swap displaced stays on disk.
      displaced_ = std::move(draft);
    } else {
      in_file = std::move(*other);
    }
  }

  for (const LeftDraft& draft : left_drafts_) remove_left_draft(draft);
  left_drafts_.clear();
  displaced_.reset();
  replace_entries(in_file.entries);
  saved_ = std::move(in_file.entries);
  saved_text_ = std::move(in_file.text);
  return Saved::saved;
}

}  // namespace platform
