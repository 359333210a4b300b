#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/store/owner_file.h"

namespace platform {

// Keeps other games out of the store for one read, merge and write. It locks `<store>.lock`, as
// every game has; where that file cannot be used, the store's folder, which every game can lock.
// Where the file system has no locks at all, it makes `<store>.owner`.
class StoreLock {
 public:
  enum class Result {
    held,
    // Another game held it for all of the patience.
    busy,
    // No lock could be had at all.
    none,
  };
  // The words for the player about one lock.
  struct Report {
    // What is wrong with the lock file, if that is news.
    std::optional<std::string> trouble;
    // Why the save did not wait for the lock, if it did not.
    std::optional<std::string> delay;
  };

  // Waits at most `patience` for another game's save, or not at all unless `wait`; with an owner
  // file, for each of the games that hand it on, and ten times that in all.
  StoreLock(const std::filesystem::path& store, std::chrono::milliseconds patience, bool wait);
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

  // Once.
  Result lock();
  const Report& report() const { return report_; }

 private:
  enum class Wait { locked, busy, no_locks };

  Result lock_file();
  Result lock_folder(const std::string& trouble);
  Result take_owner_file(const std::string& trouble);
  Result busy(const std::filesystem::path& held, std::chrono::milliseconds waited,
              const std::string& holder = "");
  void fell_back(const std::string& trouble, const std::string& instead);
  void close_handle();
  Wait wait_for_lock(int handle);

  std::filesystem::path store_;
  std::filesystem::path file_;
  std::chrono::milliseconds patience_;
  std::chrono::milliseconds wait_;
  int handle_ = -1;
  OwnerFile owner_;
  Report report_;
};

}  // namespace platform
