#include "platform/store/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/store/store_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string in_ms(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

}  // namespace

StoreLock::StoreLock(const fs::path& store, std::chrono::milliseconds patience, bool wait)
    : store_(store),
      file_(fs::path(store) += ".lock"),
      patience_(patience),
      wait_(wait ? patience : 0ms),
      owner_(fs::path(store) += ".owner") {}

StoreLock::~StoreLock() {
  close_handle();
}

void StoreLock::close_handle() {
  if (handle_ >= 0) close(handle_);
  handle_ = -1;
}

StoreLock::Result StoreLock::lock() {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  handle_ = open(file_.c_str(), O_RDWR | O_CREAT | flags, 0666);
  // A lock needs no right to write.
  if (handle_ < 0 && (errno == EACCES || errno == EROFS)) {
    handle_ = open(file_.c_str(), O_RDONLY | flags);
  }
  if (handle_ < 0) {
    const int error = errno;
    // One that cannot even be made, in a folder that cannot be written, is no news: the write
    // fails too, and says so.
    struct stat status{};
    const bool news = lstat(file_.c_str(), &status) == 0;
    const std::string trouble = error == ELOOP    ? "a link"
                                : error == EISDIR ? "a folder"
                                                  : std::strerror(error);
    return lock_folder(news ? trouble : "");
  }
  struct stat status{};
  if (fstat(handle_, &status) != 0 || !S_ISREG(status.st_mode)) {
    return lock_folder("not a plain file");
  }
  return lock_file();
}

StoreLock::Result StoreLock::lock_file() {
  switch (wait_for_lock(handle_)) {
    case Wait::locked:
      return Result::held;
    case Wait::busy:
      // The others hold this one, so the folder would not keep them out.
      return busy(file_, wait_);
    case Wait::no_locks:
      break;
  }
  return take_owner_file("no locks on its file system");
}

StoreLock::Result StoreLock::lock_folder(const std::string& trouble) {
  close_handle();
  // Never through a link, so that no one can point the lock elsewhere.
  const fs::path folder = store_files::folder_of(store_);
  handle_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (handle_ < 0) {
    fell_back(trouble, "saving without a lock");
    return Result::none;
  }
  const Wait waited = wait_for_lock(handle_);
  if (waited == Wait::no_locks) return take_owner_file(trouble);
  fell_back(trouble, "locking its folder instead");
  return waited == Wait::locked ? Result::held : busy(folder, wait_);
}

StoreLock::Result StoreLock::take_owner_file(const std::string& trouble) {
  close_handle();
  const OwnerFile::Taking taken = owner_.take(wait_, patience_);
  if (!taken.unusable.empty()) {
    report_.trouble = "cannot use " +
                      (trouble.empty() ? "" : file_.string() + " (" + trouble + "), nor ") +
                      owner_.path().string() + " (" + taken.unusable + "); saving without a lock";
    return Result::none;
  }
  if (!taken.held && !taken.busy) {
    fell_back(trouble, "saving without a lock");
    return Result::none;
  }
  fell_back(trouble, "locking with " + owner_.path().string() + " instead");
  return taken.held ? Result::held : busy(owner_.path(), taken.waited, taken.holder);
}

StoreLock::Result StoreLock::busy(const fs::path& held, std::chrono::milliseconds waited,
                                  const std::string& holder) {
  close_handle();
  report_.delay = holder.empty() ? "could not lock " + held.string() + " within " + in_ms(waited)
                                 : "another game (" + holder + ") has held " + held.string() +
                                       " for over " + in_ms(wait_);
  *report_.delay += "; saving without waiting for it";
  return Result::busy;
}

void StoreLock::fell_back(const std::string& trouble, const std::string& instead) {
  if (!trouble.empty()) {
    report_.trouble = "cannot use " + file_.string() + " (" + trouble + "); " + instead;
  }
}

// A wait blocked in flock could not be given up, so it looks again and again. Another game's save
// takes a few milliseconds, and it may lock again at once: the looks come often.
StoreLock::Wait StoreLock::wait_for_lock(int handle) {
  const Clock::time_point until = Clock::now() + wait_;
  for (auto pause = 50us;; pause = std::min(pause * 2, 250us)) {
    if (flock(handle, LOCK_EX | LOCK_NB) == 0) return Wait::locked;
    // On a descriptor that is open, flock fails otherwise only where there are no locks.
    if (errno != EWOULDBLOCK && errno != EINTR) return Wait::no_locks;
    if (Clock::now() >= until) return Wait::busy;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace platform
