#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/store/store_files.h"

namespace platform {

// Keeps other games out of the store for one read, merge and write. It locks `<store>.lock`, as
// every game has; where that file cannot be used, the store's folder, which every game can lock.
// Where the file system has no locks at all, it makes `<store>.owner`, naming this game, only if
// no other game's is there.
class StoreLock {
 public:
  // Waits at most `patience` for another game's save.
  StoreLock(const std::filesystem::path& store, std::chrono::milliseconds patience);
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

  bool held() const { return handle_ >= 0 || owner_; }
  // Whether another game held it for all of the patience.
  bool busy() const { return !busy_with_.empty(); }
  // For the player: what is wrong with the lock file, if that is news.
  std::optional<std::string> trouble() const;
  // For the player: why this save did not wait for the lock, if it did not.
  std::optional<std::string> delay() const;

 private:
  enum class Trouble { none, link, folder, not_a_file, cannot_open, cannot_lock, no_locks };
  enum class Fallback { none, folder, owner_file };
  enum class Wait { locked, busy, no_locks, cannot_lock };

  Wait lock(int& handle);
  void lock_owner_file();
  void release();

  std::filesystem::path file_;
  std::filesystem::path owner_file_;
  std::chrono::milliseconds patience_;
  int handle_ = -1;
  // The owner file that this lock made, if it did.
  std::optional<store_files::Identity> owner_;
  Trouble trouble_ = Trouble::none;
  int error_ = 0;  // of a lock file that cannot be opened or locked
  bool worth_telling_ = true;
  Fallback fallback_ = Fallback::none;
  std::filesystem::path busy_with_;
  std::chrono::milliseconds waited_{};
  std::string holder_;  // the game that held it all along, if that is known
};

}  // namespace platform
