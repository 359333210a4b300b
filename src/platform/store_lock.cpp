/*
 * Takes an advisory flock on the lock file or, failing that, on the store's folder, and keeps the
 * open descriptor as the sign that the lock is held. The constructor does all the work; held(),
 * trouble() and delay() only report what it left behind. A busy lock file ends the attempt, while
 * any other trouble with it leads on to the folder. Ending without a lock is an ordinary outcome,
 * not an exception.
 */
#include "platform/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/store_files.h"

namespace platform {

namespace fs = std::filesystem;

StoreLock::StoreLock(const fs::path& store, std::chrono::milliseconds patience)
    : file_(fs::path(store) += ".lock"), patience_(patience) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps a FIFO of this name from hanging
  // the open; the S_ISREG test below then turns it away.
  handle_ = open(file_.c_str(), O_RDWR | O_CREAT | flags, 0666);
  // A lock needs no right to write.
  if (handle_ < 0 && (errno == EACCES || errno == EROFS)) {
    handle_ = open(file_.c_str(), O_RDONLY | flags);
  }
  struct stat status{};
  if (handle_ < 0) {
    trouble_ = errno == ELOOP    ? Trouble::link
               : errno == EISDIR ? Trouble::folder
                                 : Trouble::cannot_open;
    // Kept before lstat, which may overwrite errno.
    error_ = errno;
    // One that cannot even be made, in a folder that cannot be written, is no news: the write
    // fails too, and says so.
    worth_telling_ = lstat(file_.c_str(), &status) == 0;
  } else if (fstat(handle_, &status) != 0 || !S_ISREG(status.st_mode)) {
    trouble_ = Trouble::not_a_file;
  } else {
    switch (wait()) {
      case Wait::locked:
        return;
      case Wait::busy:
        // The others hold this one, so the folder would not keep them out.
        held_too_long_ = file_;
        // Closes the handle, so that held() is false although the file could be opened.
        release();
        return;
      case Wait::no_locks:
        trouble_ = Trouble::no_locks;
        break;
    }
  }
  release();

  // Never through a link, so that no one can point the lock elsewhere.
  const fs::path folder = store_files::folder_of(store);
  handle_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (handle_ < 0) return;
  const Wait waited = wait();
  // A busy folder counts as one that can be locked, though this object does not hold it.
  folder_locks_ = waited != Wait::no_locks;
  if (waited == Wait::busy) held_too_long_ = folder;
  if (waited != Wait::locked) release();
}

StoreLock::~StoreLock() {
  release();
}

void StoreLock::release() {
  // Closing the descriptor also drops the flock on it; the -1 makes a second call harmless.
  if (handle_ >= 0) close(handle_);
  handle_ = -1;
}

StoreLock::Wait StoreLock::wait() const {
  using namespace std::chrono_literals;
  for (auto waited = 0ms;; waited += 10ms) {
    if (flock(handle_, LOCK_EX | LOCK_NB) == 0) return Wait::locked;
    if (errno != EWOULDBLOCK && errno != EINTR) return Wait::no_locks;
    // Tested after a try, so even a patience of 0 gets one. With 25 ms it tries at 0, 10, 20 and
    // 30 ms and then gives up; only the sleeps are counted, not the clock.
    if (waited >= patience_) return Wait::busy;
    std::this_thread::sleep_for(10ms);
  }
}

std::optional<std::string> StoreLock::trouble() const {
  if (trouble_ == Trouble::none || !worth_telling_) return std::nullopt;
  const std::string why = trouble_ == Trouble::link         ? "a link"
                          : trouble_ == Trouble::folder     ? "a folder"
                          : trouble_ == Trouble::not_a_file ? "not a plain file"
                          : trouble_ == Trouble::no_locks   ? "no locks on its file system"
                                                            : std::strerror(error_);
  return "cannot use " + file_.string() + " (" + why + "); " +
         (folder_locks_ ? "locking its folder instead" : "saving without a lock");
}

std::optional<std::string> StoreLock::delay() const {
  if (held_too_long_.empty()) return std::nullopt;
  return "another game has held " + held_too_long_.string() + " for over " +
         std::to_string(patience_.count()) + " ms; saving without waiting for it";
}

}  // namespace platform
