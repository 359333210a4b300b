#include "platform/store/shared_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <thread>
#include <utility>

#include "platform/store/store_files.h"
#include "platform/store/store_lock.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using store_files::folder_of;
using store_text::Merge;
using store_text::Reading;
using Clock = std::chrono::steady_clock;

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

// A save that other games keep replacing gives up once they have done so a few times, and for
// longer than the settling time: a game that was stopped for a while is replaced once, not kept
// from saving.
class Settling {
 public:
  explicit Settling(std::chrono::milliseconds time) : time_(time) {}

  // Waits before another try, unless it is time to give up.
  bool go_on() {
    constexpr int fewest_replacements = 5;
    if (++replaced_ == 1) since_ = Clock::now();
    if (replaced_ > fewest_replacements && Clock::now() - since_ > time_) return false;
    // Two games that displace each other's saves would go on doing so in step.
    const int longest_wait = 1 << std::min(replaced_, 5);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution(0, longest_wait * 1000)(random_)));
    return true;
  }

 private:
  std::chrono::milliseconds time_;
  int replaced_ = 0;
  Clock::time_point since_;
  std::minstd_rand random_{std::random_device{}()};
};

}  // namespace

SharedFile::SharedFile(const fs::path& file, Log& log, StoreTiming timing)
    : path_(file), file_(followed(file)), log_(log), timing_(timing) {}

SharedFile::~SharedFile() {
  // Whatever of it no save holds yet, the next game takes in.
  if (displaced_) displaced_->keep();
}

Entries SharedFile::open() {
  std::error_code error;
  const fs::file_type type = fs::status(file_, error).type();
  // Such as /dev/null, which needs no lock beside it.
  if (type != fs::file_type::not_found && type != fs::file_type::regular) {
    leave_file_alone("cannot be read");
    return {};
  }
  fs::create_directories(folder_of(file_), error);
  const StoreLock lock(file_, timing_.lock_patience);
  note(lock);

  std::optional<Reading> reading = read_file(error);
  if (!reading) {
    leave_file_alone("cannot be read");
    return {};
  }
  if (reading->damaged) set_damaged_file_aside();
  saved_ = std::move(reading->entries);
  saved_text_ = std::move(reading->text);
  return take_in_left_drafts(saved_, lock.held());
}

bool SharedFile::has_news(const Entries& entries) const {
  return may_replace_file_ && (entries != saved_ || !left_drafts_.empty() || unsaved_);
}

Entries SharedFile::save(const Entries& entries) {
  follow_link();
  std::error_code error;
  // A player may have cleared the game's data while it ran.
  fs::create_directories(folder_of(file_), error);
  const StoreLock lock(file_, wait_for_lock_ ? timing_.lock_patience : 0ms);
  note(lock);
  Entries wanted = take_in_left_drafts(entries, lock.held());
  const Saved saved = write(wanted, lock.held());
  unsaved_ = saved != Saved::saved;
  if (saved == Saved::unsettled) {
    warn_once(told_.unsettled, "other games kept replacing " + file_.string() +
                                   " while this one saved; trying again at the next save and "
                                   "when the game closes");
  }
  return wanted;
}

void SharedFile::follow_link() {
  const fs::path now = followed(path_);
  if (now == file_) return;
  log_.warn(path_.string() + " now leads to " + now.string() + "; saving there");
  file_ = now;
}

void SharedFile::note(const StoreLock& lock) {
  if (const std::optional<std::string> trouble = lock.trouble()) {
    warn_once(told_.lock_trouble, *trouble);
  }
  if (lock.held()) wait_for_lock_ = true;
  if (!lock.busy()) return;
  wait_for_lock_ = false;
  if (const std::optional<std::string> delay = lock.delay()) warn_once(told_.lock_delay, *delay);
}

void SharedFile::warn_once(bool& told, const std::string& text) {
  if (!std::exchange(told, true)) log_.warn(text);
}

std::optional<Reading> SharedFile::read_file(std::error_code& error) const {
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

Entries SharedFile::take_in_left_drafts(const Entries& entries, bool locked) {
  Entries theirs;
  for (LeftDraft& draft : left_drafts(file_, locked, known_drafts_)) {
    for (const Entry& entry : draft.entries) theirs.keep_higher(entry.key, entry.value);
    known_drafts_.insert(draft.path.native());
    left_drafts_.push_back(std::move(draft));
  }
  return theirs.size() == 0 ? entries : store_text::raised_to(entries, theirs);
}

void SharedFile::set_damaged_file_aside() {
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
  if (copies.size() == damaged_copies) {
    const auto last_written = [](const fs::path& file) {
      std::error_code error;
      return fs::last_write_time(file, error);
    };
    const fs::path oldest = *std::ranges::min_element(copies, {}, last_written);
    std::error_code error;
    fs::remove(oldest, error);
    if (!keep_as(oldest)) {
      return log_.warn(file_.string() + " is damaged; going on with what can be read, and " +
                       "keeping it as " + oldest.string() + " in place of the oldest copy");
    }
  }
  leave_file_alone("is damaged and cannot be set aside");
}

void SharedFile::leave_file_alone(const std::string& trouble) {
  may_replace_file_ = false;
  log_.warn(file_.string() + " " + trouble + "; progress will not be saved");
}

SharedFile::Saved SharedFile::failed(const std::error_code& error) {
  warn_once(told_.write_failure, "cannot write " + file_.string() + " (" + error.message() +
                                     "); progress will last only until the game is closed");
  return Saved::failed;
}

// Each write learns what it replaced. Where that is not what it merged with, another game saved
// meanwhile: that is merged in too, and written again.
SharedFile::Saved SharedFile::write(Entries& wanted, bool locked) {
  std::error_code error;
  std::optional<Reading> found = read_file(error);
  if (!found) return failed(error);
  if (found->damaged && found->text != saved_text_) set_damaged_file_aside();
  if (!may_replace_file_) return Saved::failed;

  // What the file holds, as far as this game knows, and what it is to hold.
  Reading in_file = std::move(*found);
  // What another game saved under the lock is all there is. Without it, what the file holds may
  // be another game's draft that misses what was saved meanwhile.
  wanted =
      store_text::merged(saved_, wanted, in_file.entries, locked ? Merge::exact : Merge::upward);
  Settling settling(timing_.settling_time);
  while (wanted != in_file.entries) {
    std::string text = store_text::text_of(wanted);
    if (text.size() > store_text::longest) {
      warn_once(told_.too_long, "cannot write " + file_.string() + ": it would be longer than " +
                                    std::to_string(store_text::longest / 1024) +
                                    " KiB, which no game reads back whole; progress will last "
                                    "only until the game is closed");
      return Saved::failed;
    }
    Landing landing = land(text, in_file, locked);
    if (landing.error) return failed(landing.error);
    Reading written{std::move(text), wanted};
    if (!landing.other) {
      in_file = std::move(written);
      break;
    }
    wanted = store_text::merged(in_file.entries, wanted, landing.other->entries, Merge::upward);
    in_file = landing.swapped ? std::move(written) : std::move(*landing.other);
    if (!settling.go_on()) return Saved::unsettled;
  }

  for (const LeftDraft& draft : left_drafts_) {
    store_files::remove_unless_replaced(draft.path, draft.identity);
  }
  left_drafts_.clear();
  known_drafts_.clear();
  displaced_.reset();
  saved_ = std::move(in_file.entries);
  saved_text_ = std::move(in_file.text);
  wanted = saved_;
  return Saved::saved;
}

SharedFile::Landing SharedFile::land(const std::string& text, const Reading& in_file, bool locked) {
  Landing landing;
  std::unique_ptr<Draft> draft = Draft::create(file_, landing.error);
  if (!draft || (landing.error = draft->write(file_, text))) return landing;
  using Outcome = Draft::Placement::Outcome;
  Draft::Placement placed;
  if (can_swap_) {
    placed = draft->put_in_place(file_);
    can_swap_ = placed.outcome != Outcome::cannot_swap;
  }
  if (!can_swap_) {
    // A plain rename replaces unseen, so what another game saved since is looked for just before.
    std::optional<Reading> now = read_file(landing.error);
    if (!now) return landing;
    if (now->text != in_file.text) {
      landing.other = std::move(now);
      return landing;
    }
    placed = draft->replace(file_);
  }
  if ((landing.error = placed.error)) return landing;

  switch (placed.outcome) {
    case Outcome::swapped:
      landing.swapped = true;
      if (placed.displaced == in_file.text) return landing;
      landing.other = store_text::read(std::move(placed.displaced));
      // Until a save holds it, what the swap displaced stays on disk.
      displaced_ = std::move(draft);
      return landing;
    case Outcome::first:
      return landing;
    case Outcome::replaced_unseen:
      if (!locked) {
        warn_once(told_.unsafe, "saving " + file_.string() +
                                    " without a lock, on a file system that cannot swap files: "
                                    "a game that saves at the same moment may undo this save");
      }
      break;
    case Outcome::link:
      follow_link();
      break;
    case Outcome::taken:
    case Outcome::cannot_swap:
      break;
  }
  // Nothing was replaced, or what was is unknown: the file tells what it holds now.
  landing.other = read_file(landing.error);
  if (landing.other && landing.other->text == text) landing.other.reset();
  return landing;
}

}  // namespace platform
