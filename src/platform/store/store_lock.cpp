#include "platform/store/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/store/store_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using store_files::Identity;
using store_files::identity_of;

// A waiter for flock that has been given up on lets go of the lock as soon as it gets it.
struct Waiter {
  std::mutex mutex;
  std::condition_variable locked;
  int handle = -1;
  int error = -1;  // once flock has returned: 0 if it locked
  bool given_up = false;
};

std::string host_name() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name;
}

// What an owner file says: the game's process and its machine.
std::string this_game() {
  return std::to_string(getpid()) + " " + host_name() + "\n";
}

// The process that an owner file names, if it is one of this machine's.
pid_t process_of(const std::string& owner) {
  std::istringstream words(owner);
  long process = 0;
  std::string host;
  return words >> process >> host && host == host_name() && process > 0
             ? static_cast<pid_t>(process)
             : 0;
}

bool has_ended(pid_t process) {
  return process > 0 && kill(process, 0) != 0 && errno == ESRCH;
}

// Two games may find the same ended owner, and the one that comes second must not clear the new
// owner file of the first: the file is moved aside, and removed only if it is the one found.
void clear(const fs::path& owner_file, Identity found) {
  const fs::path aside = fs::path(owner_file) += ".ended-" + std::to_string(getpid());
  if (rename(owner_file.c_str(), aside.c_str()) != 0) return;
  struct stat moved{};
  if (lstat(aside.c_str(), &moved) != 0 || identity_of(moved) != found) {
    // Another game's, made since: it goes back, unless yet another game's has taken the name.
    if (link(aside.c_str(), owner_file.c_str()) != 0 && errno != EEXIST) {
      rename(aside.c_str(), owner_file.c_str());
      return;
    }
  }
  unlink(aside.c_str());
}

}  // namespace

StoreLock::StoreLock(const fs::path& store, std::chrono::milliseconds patience)
    : file_(fs::path(store) += ".lock"),
      owner_file_(fs::path(store) += ".owner"),
      patience_(patience) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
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
    error_ = errno;
    // One that cannot even be made, in a folder that cannot be written, is no news: the write
    // fails too, and says so.
    worth_telling_ = lstat(file_.c_str(), &status) == 0;
  } else if (fstat(handle_, &status) != 0 || !S_ISREG(status.st_mode)) {
    trouble_ = Trouble::not_a_file;
  } else {
    switch (lock(handle_)) {
      case Wait::locked:
        return;
      case Wait::busy:
        // The others hold this one, so the folder would not keep them out.
        busy_with_ = file_;
        release();
        return;
      case Wait::no_locks:
        trouble_ = Trouble::no_locks;
        break;
      case Wait::cannot_lock:
        trouble_ = Trouble::cannot_lock;
        break;
    }
  }
  release();

  if (trouble_ != Trouble::no_locks) {
    // Never through a link, so that no one can point the lock elsewhere.
    const fs::path folder = store_files::folder_of(store);
    handle_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle_ < 0) return;
    const Wait waited = lock(handle_);
    if (waited == Wait::locked || waited == Wait::busy) fallback_ = Fallback::folder;
    if (waited == Wait::busy) busy_with_ = folder;
    if (waited != Wait::locked) release();
    if (waited != Wait::no_locks) return;
  }
  lock_owner_file();
}

StoreLock::~StoreLock() {
  release();
}

void StoreLock::release() {
  if (handle_ >= 0) close(handle_);
  handle_ = -1;
  if (owner_) store_files::remove_unless_replaced(owner_file_, *owner_);
  owner_.reset();
}

// Another game's save takes a few milliseconds, and it may lock again at once. So the wait blocks
// in flock on a thread of its own, which the kernel wakes as soon as the lock is free, rather than
// looking now and then; and the game can still stop waiting.
StoreLock::Wait StoreLock::lock(int& handle) {
  if (flock(handle, LOCK_EX | LOCK_NB) == 0) return Wait::locked;
  if (errno != EWOULDBLOCK && errno != EINTR) {
    error_ = errno;
    return store_files::lacks_locks(errno) ? Wait::no_locks : Wait::cannot_lock;
  }
  waited_ = patience_;
  if (patience_ <= 0ms) return Wait::busy;
  const auto waiter = std::make_shared<Waiter>();
  waiter->handle = std::exchange(handle, -1);
  try {
    std::thread([waiter] {
      int result = 0;
      while ((result = flock(waiter->handle, LOCK_EX)) != 0 && errno == EINTR) {
      }
      const int error = result == 0 ? 0 : errno;
      const std::scoped_lock lock(waiter->mutex);
      if (waiter->given_up) {
        close(waiter->handle);
        return;
      }
      waiter->error = error;
      waiter->locked.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    handle = waiter->handle;
    return Wait::busy;
  }
  std::unique_lock lock(waiter->mutex);
  if (!waiter->locked.wait_for(lock, patience_, [&] { return waiter->error >= 0; })) {
    waiter->given_up = true;
    return Wait::busy;
  }
  handle = waiter->handle;
  error_ = waiter->error;
  return error_ == 0 ? Wait::locked : Wait::cannot_lock;
}

// There is nothing to block in, so the wait looks again every millisecond. Games that save one
// after another hand the file on, each within the patience; only one that holds it longer has
// stalled. However it is handed on, the wait ends after a few patiences.
void StoreLock::lock_owner_file() {
  constexpr int most_patiences = 10;
  const std::string owner = this_game();
  const Clock::time_point start = Clock::now();
  std::optional<Identity> holder;
  Clock::time_point holder_since;
  std::string holder_text;
  for (;;) {
    const int made =
        open(owner_file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (made >= 0) {
      struct stat status{};
      if (fstat(made, &status) == 0) owner_ = identity_of(status);
      // One that names no game is taken for a game's that is about to write its name.
      if (!store_files::write_all(made, owner)) release();
      close(made);
      if (owner_) fallback_ = Fallback::owner_file;
      return;
    }
    if (errno != EEXIST) return;

    const int found = open(owner_file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status{};
    if (found < 0 || fstat(found, &status) != 0 || !S_ISREG(status.st_mode)) {
      if (found >= 0) close(found);
      if (found < 0 && errno == ENOENT) continue;  // its owner just let go
      return;
    }
    const std::string text = store_files::read_all(found).value_or("");
    close(found);
    const Identity seen = identity_of(status);
    if (has_ended(process_of(text))) {
      clear(owner_file_, seen);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (seen != holder) {
      holder = seen;
      holder_since = now;
      holder_text = text;
    }
    const bool stalled = now - holder_since >= patience_;
    if (stalled || now - start >= most_patiences * patience_) {
      fallback_ = Fallback::owner_file;
      busy_with_ = owner_file_;
      waited_ = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
      if (stalled && patience_ > 0ms) holder_ = holder_text.substr(0, holder_text.find(' '));
      return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

std::optional<std::string> StoreLock::trouble() const {
  if (trouble_ == Trouble::none || !worth_telling_) return std::nullopt;
  const std::string why = trouble_ == Trouble::link         ? "a link"
                          : trouble_ == Trouble::folder     ? "a folder"
                          : trouble_ == Trouble::not_a_file ? "not a plain file"
                          : trouble_ == Trouble::no_locks   ? "no locks on its file system"
                                                            : std::strerror(error_);
  const std::string instead = fallback_ == Fallback::folder ? "locking its folder instead"
                              : fallback_ == Fallback::owner_file
                                  ? "locking with " + owner_file_.string() + " instead"
                                  : "saving without a lock";
  return "cannot use " + file_.string() + " (" + why + "); " + instead;
}

std::optional<std::string> StoreLock::delay() const {
  if (busy_with_.empty()) return std::nullopt;
  const std::string patience = std::to_string(patience_.count()) + " ms";
  if (!holder_.empty()) {
    return "another game (process " + holder_ + ") has held " + busy_with_.string() + " for over " +
           patience + "; saving without waiting for it";
  }
  return "could not lock " + busy_with_.string() + " within " + std::to_string(waited_.count()) +
         " ms; saving without waiting for it";
}

}  // namespace platform
