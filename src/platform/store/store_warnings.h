#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "platform/services.h"

namespace platform {

// What the store tells the player: each trouble once, until it passes.
class StoreWarnings {
 public:
  enum class Topic {
    lock_file,   // the lock file cannot be used
    lock_delay,  // another game held the lock too long
    unsafe,      // saving without a lock where files cannot be swapped
    // Those that stop a save:
    folder,
    read,
    left_alone,
    write,
    too_long,
    unsettled,
  };

  explicit StoreWarnings(Log& log) : log_(log) {}

  void say(const std::string& text) { log_.warn(text); }
  // Unless it was told since it last passed.
  void tell(Topic topic, const std::string& text);
  void passed(Topic topic) { told_.erase(topic); }
  // A save of the file has landed: if one was stopped since the last, says that saving works again.
  void saved(const std::filesystem::path& file);

 private:
  Log& log_;
  std::set<Topic> told_;
};

}  // namespace platform
