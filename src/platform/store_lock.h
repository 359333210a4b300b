#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Keeps other games out of the store for one read, merge and write. It locks `<store>.lock`, as
// every game has; where that cannot be used, the store's folder, which every game can lock.
class StoreLock {
 public:
  // Waits at most `patience` for another game's save.
  StoreLock(const std::filesystem::path& store, std::chrono::milliseconds patience);
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

  bool held() const { return handle_ >= 0; }
  // For the player: what is wrong with the lock file, if that is news.
  std::optional<std::string> trouble() const;
  // For the player: that another game held the lock too long, if it did.
  std::optional<std::string> delay() const;

 private:
  enum class Trouble { none, link, folder, not_a_file, cannot_open, no_locks };
  enum class Wait { locked, busy, no_locks };

  Wait wait() const;
  void release();

  std::filesystem::path file_;
  std::chrono::milliseconds patience_;
  int handle_ = -1;
  Trouble trouble_ = Trouble::none;
  int error_ = 0;  // of a lock file that cannot be opened
  bool worth_telling_ = true;
  bool folder_locks_ = false;
  std::filesystem::path held_too_long_;  // by another game, if one did
};

}  // namespace platform
