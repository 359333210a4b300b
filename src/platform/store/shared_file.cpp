#include "platform/store/shared_file.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include "platform/store/store_files.h"
#include "platform/store/store_lock.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using store_text::Merge;
using store_text::Reading;
using store_text::values_of;
using Clock = std::chrono::steady_clock;

// A save that other games keep replacing gives up once they have done so a few times, and for
// longer than the settling time: a game that was stopped for a while is replaced once, not kept
// from saving.
class Settling {
 public:
  explicit Settling(std::chrono::milliseconds time) : time_(time) {}

  // Waits before another try, unless it is time to give up.
  bool go_on() {
    // docs/store.md: "for over a second, and more than five times".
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

Entries only(const Entries& entries, const std::unordered_set<std::string>& keys) {
  Entries kept;
  for (const Entry& entry : entries) {
    if (keys.contains(std::string(entry.key))) kept.set(entry.key, entry.value);
  }
  return kept;
}

}  // namespace

SharedFile::SharedFile(const fs::path& file, Log& log, StoreTiming timing)
    : path_(file), warnings_(log), timing_(timing) {}

SharedFile::~SharedFile() {
  // Whatever of it no save holds yet, the next game takes in.
  if (displaced_) displaced_->keep();
}

Entries SharedFile::open() {
  if (!is_plain_or_missing()) return {};
  const fs::path& file = path_.file();
  // Without its folder there is nothing to read.
  if (!made_folder()) return {};
  StoreLock lock(file, timing_.lock_patience, true);
  const bool held = locked(lock);
  const std::optional<Reading> reading = read();
  if (!reading) return {};
  // Mended by the next save, which the launch makes, once it is kept.
  if (reading->damaged) {
    kept_if_damaged(*reading);
    mending_ = reading->text;
  }
  saved_ = values_of(*reading);
  return drafts_.take_in(file, saved_, held);
}

bool SharedFile::unreadable(const std::string& key) const {
  return mending_ && store_text::unreadable(*mending_, key);
}

bool SharedFile::has_news(const Entries& entries) const {
  return entries != saved_ || drafts_.any() || unsaved_ || mending_;
}

Entries SharedFile::save(const Entries& entries, const std::unordered_set<std::string>& own) {
  follow();
  if (!is_plain_or_missing()) {
    unsaved_ = true;
    return entries;
  }
  const fs::path& file = path_.file();
  // A player may have cleared the game's data while it ran.
  if (!made_folder()) {
    unsaved_ = true;
    return entries;
  }
  StoreLock lock(file, timing_.lock_patience, wait_for_lock_);
  const bool held = locked(lock);
  Entries wanted = drafts_.take_in(file, entries, held);
  const Saved saved = write(wanted, held, own);
  unsaved_ = saved != Saved::saved;
  if (saved == Saved::saved) warnings_.saved(file);
  if (saved == Saved::unsettled) {
    warnings_.tell(Topic::unsettled, "other games kept replacing " + file.string() +
                                         " while this one saved; trying again at the next save "
                                         "and when the game closes");
  }
  return wanted;
}

// Such as /dev/null or a folder, which needs no lock beside it.
bool SharedFile::is_plain_or_missing() {
  const std::string file = path_.file().string();
  std::error_code error;
  const fs::file_type type = fs::status(path_.file(), error).type();
  switch (type) {
    case fs::file_type::not_found:
    case fs::file_type::regular:
      return true;
    case fs::file_type::none:
      warnings_.tell(Topic::read, "cannot read " + file + " (" + error.message() +
                                      "); progress will be saved once it can be read");
      return false;
    // A device is where a player sends what is not to be kept.
    case fs::file_type::character:
    case fs::file_type::block:
      warnings_.tell(Topic::left_alone, file + " cannot be read; progress will not be saved");
      return false;
    default:
      warnings_.tell(
          Topic::left_alone,
          file + (type == fs::file_type::directory ? " is a folder" : " is not a plain file") +
              "; progress will be saved once it is gone");
      return false;
  }
}

// Whether the folder of the store is there, made if need be. Says why not.
bool SharedFile::made_folder() {
  const fs::path folder = store_files::folder_of(path_.file());
  std::error_code error;
  if (fs::create_directories(folder, error) || !error) return true;
  warnings_.tell(Topic::folder, "cannot make the folder " + folder.string() + " (" +
                                    error.message() + "); progress will be saved once it can be");
  return false;
}

void SharedFile::follow() {
  if (const std::optional<std::string> moved = path_.follow()) warnings_.say(*moved);
}

bool SharedFile::locked(StoreLock& lock) {
  const StoreLock::Result result = lock.lock();
  const StoreLock::Report& report = lock.report();
  if (report.trouble) warnings_.tell(Topic::lock_file, *report.trouble);
  if (result == StoreLock::Result::held) {
    wait_for_lock_ = true;
    warnings_.passed(Topic::lock_delay);
  }
  if (result == StoreLock::Result::busy) {
    wait_for_lock_ = false;
    // A lock that is busy always says what kept it.
    warnings_.tell(Topic::lock_delay, *report.delay);
  }
  return result == StoreLock::Result::held;
}

std::optional<Reading> SharedFile::read() {
  std::error_code error;
  std::optional<Reading> reading = store_files::read_store(path_.file(), error);
  if (!reading) {
    warnings_.tell(Topic::read, "cannot read " + path_.file().string() + " (" + error.message() +
                                    "); progress will be saved once it can be read");
  }
  return reading;
}

// A damaged file is replaced only once it is kept.
bool SharedFile::kept_if_damaged(const Reading& reading) {
  if (damaged_.hold(reading.text)) return true;
  const std::string file = path_.file().string();
  const std::optional<DamagedCopies::Kept> kept = damaged_.keep(path_.file(), reading.text);
  if (!kept) {
    warnings_.tell(Topic::left_alone, file +
                                          " is damaged and cannot be kept aside; progress "
                                          "will be saved once it can be");
    return false;
  }
  warnings_.say(file + " is damaged; going on with what can be read, and keeping it as " +
                kept->copy.string() +
                (kept->in_place_of_oldest ? " in place of the oldest copy" : ""));
  return true;
}

// Each write learns what it replaced. Where that is not what it merged with, another game saved
// meanwhile: that is merged in too, and written again.
SharedFile::Saved SharedFile::write(Entries& wanted, bool locked,
                                    const std::unordered_set<std::string>& own) {
  std::optional<Reading> found = read();
  if (!found || (found->damaged && !kept_if_damaged(*found))) return Saved::failed;
  // Most often the file holds what this game last read or wrote there: one copy of that will do.
  if (found->entries == saved_) found->entries = saved_;
  // What another game saved under the lock is all there is. Without it, what the file holds may
  // be another game's draft that misses what was saved meanwhile.
  wanted = store_text::merged(saved_, wanted, *found, locked ? Merge::exact : Merge::upward);
  return settle(wanted, std::move(*found), locked, own);
}

SharedFile::Saved SharedFile::settle(Entries& wanted, Reading in_file, bool locked,
                                     const std::unordered_set<std::string>& own) {
  Settling settling(timing_.settling_time);
  // A damaged file is written again, with what could be read, unless that is nothing.
  while ((in_file.damaged && wanted.size() != 0) || wanted != values_of(in_file)) {
    std::string text = store_text::text_of(wanted);
    if (!fits(text, wanted, in_file, own)) return Saved::failed;
    Landing landing = land(path_.file(), text, in_file.text, can_swap_);
    if (landing.error) return failed(landing.error);
    if (landing.replaced_unseen && !locked) {
      warnings_.tell(Topic::unsafe, "saving " + path_.file().string() +
                                        " without a lock, on a file system that cannot swap "
                                        "files: a game that saves at the same moment may undo "
                                        "this save");
    }
    if (landing.became_link) follow();
    if (landing.displaced) displaced_ = std::move(landing.displaced);
    Reading written{.text = std::move(text), .entries = wanted};
    if (!landing.other) {
      in_file = std::move(written);
      break;
    }
    wanted = store_text::merged(values_of(in_file), wanted, *landing.other, Merge::upward);
    in_file = landing.stands ? std::move(written) : std::move(*landing.other);
    if (!settling.go_on()) return Saved::unsettled;
  }
  drafts_.remove();
  displaced_.reset();
  mending_.reset();
  saved_ = values_of(in_file);
  wanted = saved_;
  return Saved::saved;
}

// Where the file holds so much else that the text would be too long to be read back, the file is
// kept as damaged, and the game's own keys are saved.
bool SharedFile::fits(std::string& text, Entries& wanted, const Reading& in_file,
                      const std::unordered_set<std::string>& own) {
  if (text.size() <= store_text::longest) return true;
  const std::string file = path_.file().string();
  const std::string longest = std::to_string(store_text::longest >> 20) + " MiB";
  Entries own_values = only(wanted, own);
  std::string own_text = store_text::text_of(own_values);
  std::optional<DamagedCopies::Kept> kept;
  if (own_text.size() <= store_text::longest &&
      (kept = damaged_.keep(path_.file(), in_file.text))) {
    warnings_.say(file + " holds too much to be saved whole, over " + longest + "; keeping it as " +
                  kept->copy.string() + " and saving the game's own values");
    wanted = std::move(own_values);
    text = std::move(own_text);
    return true;
  }
  warnings_.tell(Topic::too_long, "cannot write " + file + ": it would be longer than " + longest +
                                      ", which no game reads back whole; progress will last "
                                      "only until the game is closed");
  return false;
}

SharedFile::Saved SharedFile::failed(const std::error_code& error) {
  warnings_.tell(Topic::write, "cannot write " + path_.file().string() + " (" + error.message() +
                                   "); progress will last only until the game is closed");
  return Saved::failed;
}

}  // namespace platform
