#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Where a file system has no locks, the store's lock is a file, made only where no other game's
// is, that names the game that holds it: its process, its machine, when the process began, a
// number drawn for this hold alone, and its pid namespace. So the same words mean the same hold,
// and an owner file that no game holds can be told: one of a process that has ended or began after
// it, one of this game's own, or one that names no game and whose time lies further from now than
// a game takes to write its name. A game of another machine or sandbox is never judged from here.
class OwnerFile {
 public:
  explicit OwnerFile(std::filesystem::path path) : path_(std::move(path)) {}
  OwnerFile(const OwnerFile&) = delete;
  OwnerFile& operator=(const OwnerFile&) = delete;
  // Removes it, if it is still this game's.
  ~OwnerFile();

  const std::filesystem::path& path() const { return path_; }

  struct Taking {
    bool held = false;
    // Whether another game's was there all the while; a file system that refuses it is not busy.
    bool busy = false;
    // The game that held it for all of the patience, as "process N", "process N on host H" or
    // "process N in another sandbox on this host", if one did.
    std::string holder;
    std::chrono::milliseconds waited{};
    // Why the owner file cannot be used, if it is there but not a plain file, or unreadable.
    std::string unusable;
  };
  // Waits while other games hold it, for at most `wait` for any one holder, and ten times that
  // in all, however often they hand it on. One that names no game counts as held while its time
  // lies within `patience` of now. What a game killed as it judged one left aside is put back
  // first, to be judged as the owner file is.
  Taking take(std::chrono::milliseconds wait, std::chrono::milliseconds patience);

 private:
  std::filesystem::path path_;
  std::string words_;  // while this game holds it
};

}  // namespace platform
