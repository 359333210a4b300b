#pragma once

#include <bitset>
#include <filesystem>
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
  void passed(Topic topic) { told_.reset(index(topic)); }
  // A save of the file has landed: if one was stopped since the last, says that saving works again.
  void saved(const std::filesystem::path& file);

 private:
  static std::size_t index(Topic topic) { return static_cast<std::size_t>(topic); }

  Log& log_;
  std::bitset<8> told_;
};

}  // namespace platform
