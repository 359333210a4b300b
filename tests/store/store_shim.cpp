// Loaded with LD_PRELOAD into a game that saves, it makes the rare troubles of a shared progress
// file happen every time. Each is asked for by a variable; the store is the file named "progress".
//   KEYSNEAK_SHIM_NO_LOCKS   flock fails, as on a file system without locks
//   KEYSNEAK_SHIM_NO_SWAP    rename takes no flags, as on network shares and encrypted folders
//   KEYSNEAK_SHIM_NO_LINKS   hard links cannot be made, as on some shared folders
//                            (each of these three may name the errno that says so: NO_LINKS=ENOSYS)
//   KEYSNEAK_SHIM_STALL      the first fsync of a file stops the process, as a hanging disk would
//   KEYSNEAK_SHIM_KILL       the first swap of two files kills the process right after it
//   KEYSNEAK_SHIM_PAUSE      the first swap stops the process right after it
//   KEYSNEAK_SHIM_LINK=PATH  just before the first swap, the store becomes a link to PATH
//   KEYSNEAK_SHIM_BUSY=N     after each of the first N swaps another game has saved where the swap
//                            put the old file, until the process gets SIGUSR1
//   KEYSNEAK_SHIM_READ_ONLY  nothing in the folder can be changed, as on a read-only file system,
//                            until the process gets SIGUSR2
//   KEYSNEAK_SHIM_UNREADABLE the store cannot be opened to be read, until the process gets SIGUSR2
//   KEYSNEAK_SHIM_READ_FAILS reads of the store fail, as on a failing disk, until the process gets
//                            SIGUSR2
//   KEYSNEAK_SHIM_FULL       writes of drafts fail for want of room, until the process gets SIGUSR2
//   KEYSNEAK_SHIM_INTERRUPTED every other read of the store and write of a draft is interrupted by
//                            a signal, and the others move a byte, as on some network shares
//   KEYSNEAK_SHIM_CUT=N      the store's second open to be read, the first after the launch's,
//                            reads only N bytes, as a read that meets another machine's write on
//                            a network share may
//   KEYSNEAK_SHIM_APPEAR     just before the first link (made or not), rename that replaces
//                            none, or plain rename onto a missing store, another game's first
//                            save lands there
//   KEYSNEAK_SHIM_OWNER=PATH just before the first rename of the owner file, PATH takes its place,
//                            as another game's made meanwhile
//   KEYSNEAK_SHIM_KILL_ASIDE the first rename of the owner file kills the process right after it
//   KEYSNEAK_SHIM_UNREAD_SWAP what the first swap of two files put in the draft's place cannot
//                            be opened to be read
//   KEYSNEAK_SHIM_OWNER_FULL nothing can be written into an owner file, as on a full disk
//   KEYSNEAK_SHIM_LET_GO     just after the game first finds an owner file there, its game lets go
//   KEYSNEAK_SHIM_HOST=NAME  the machine is named NAME
//   KEYSNEAK_SHIM_NO_PROC    /proc shows nothing, as in a sandbox that has none
//   KEYSNEAK_SHIM_PROC_SELF=N /proc/self is process N, as in a sandbox that sees the machine's
//   KEYSNEAK_SHIM_FULL       writes to a draft fail, as on a full disk, until the process gets
//                            SIGUSR2
//   KEYSNEAK_SHIM_PID=N      the process calls itself N, as one in another process namespace
//                            would be to the others
//   KEYSNEAK_SHIM_PLAYER     the process is held to the files' modes, as a player who is not root
//   KEYSNEAK_SHIM_NO_STDIN   (the writer's own) the game runs with its standard input closed
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "support/file_rights.h"

namespace {

template <class Function>
Function* real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

bool asked(const char* variable) {
  return std::getenv(variable) != nullptr;
}

int number(const char* variable) {
  const char* text = std::getenv(variable);
  return text ? std::atoi(text) : 0;
}

volatile std::sig_atomic_t busy_saves = 0;
volatile std::sig_atomic_t read_only = 0;
volatile std::sig_atomic_t unreadable = 0;
volatile std::sig_atomic_t read_fails = 0;
volatile std::sig_atomic_t full = 0;
// Where the first swap put what it displaced, while that cannot be opened.
char unreadable_draft[4096];

struct Opened {
  bool store = false;  // to be read
  bool cut = false;
  bool draft = false;  // to be written
  bool full_owner_file = false;
};
Opened handles[1024];

Opened& opened_as(int handle) {
  static Opened other;
  if (handle >= 0 && handle < static_cast<int>(std::size(handles))) return handles[handle];
  return other = {};
}

// Whether this call is to fail as a signal would make it; otherwise it moves at most a byte.
bool interrupted(size_t& count) {
  static bool now = false;
  if (!asked("KEYSNEAK_SHIM_INTERRUPTED")) return false;
  count = std::min<size_t>(count, 1);
  now = !now;
  if (now) errno = EINTR;
  return now;
}

[[gnu::constructor]] void start() {
  if (asked("KEYSNEAK_SHIM_PLAYER") && !tests::hold_to_file_modes()) std::abort();
  busy_saves = number("KEYSNEAK_SHIM_BUSY");
  std::signal(SIGUSR1, [](int) { busy_saves = 0; });
  read_only = asked("KEYSNEAK_SHIM_READ_ONLY");
  unreadable = asked("KEYSNEAK_SHIM_UNREADABLE");
  read_fails = asked("KEYSNEAK_SHIM_READ_FAILS");
  full = asked("KEYSNEAK_SHIM_FULL");
  std::signal(SIGUSR2, [](int) {
    read_only = 0;
    unreadable = 0;
    read_fails = 0;
    full = 0;
  });
}

bool is_store(const char* path) {
  const std::string_view name(path);
  return name == "progress" || name.ends_with("/progress");
}

bool is_draft(const char* path) {
  const std::string_view name(path);
  return name.substr(name.rfind('/') + 1).starts_with("progress.new");
}

// The errno that a file system without some call gives: the one named, or its most common.
int lacking(const char* variable, int most_common) {
  const std::string_view named = std::getenv(variable);
  for (const auto& [name, error] : {std::pair{"EINVAL", EINVAL},
                                    {"ENOSYS", ENOSYS},
                                    {"EOPNOTSUPP", EOPNOTSUPP},
                                    {"EPERM", EPERM}}) {
    if (named == name) return error;
  }
  return most_common;
}

bool refused_as_read_only() {
  if (!read_only) return false;
  errno = EROFS;
  return true;
}

// Another game's first save, unless one is there.
void appear(const char* store) {
  static bool appeared = false;
  struct stat status{};
  if (!asked("KEYSNEAK_SHIM_APPEAR") || appeared || lstat(store, &status) == 0) return;
  appeared = true;
  if (FILE* file = std::fopen(store, "wx")) {
    std::fputs("appeared=1\n", file);
    std::fclose(file);
  }
}

bool refused_as_unseen(const char* path) {
  if (!asked("KEYSNEAK_SHIM_NO_PROC") || !std::string_view(path).starts_with("/proc/"))
    return false;
  errno = ENOENT;
  return true;
}

int opened(const char* path, int flags, mode_t mode, int (*open_it)(const char*, int, ...)) {
  if (refused_as_unseen(path)) return -1;
  static bool let_go = false;
  if (asked("KEYSNEAK_SHIM_LET_GO") && !let_go && std::string_view(path).ends_with(".owner") &&
      (flags & O_EXCL)) {
    const int handle = open_it(path, flags, mode);
    if (handle >= 0 || errno != EEXIST) return handle;
    let_go = true;
    real<int(const char*)>("unlink")(path);
    errno = EEXIST;
    return -1;
  }
  if ((flags & (O_CREAT | O_ACCMODE)) != O_RDONLY && refused_as_read_only()) return -1;
  if (unreadable_draft[0] && std::string_view(path) == unreadable_draft) {
    unreadable_draft[0] = '\0';
    errno = EACCES;
    return -1;
  }
  if (asked("KEYSNEAK_SHIM_OWNER_FULL") && std::string_view(path).ends_with(".owner")) {
    const int handle = open_it(path, flags, mode);
    opened_as(handle).full_owner_file = true;
    return handle;
  }
  if (is_store(path) && (flags & O_ACCMODE) == O_RDONLY) {
    if (unreadable) {
      errno = EACCES;
      return -1;
    }
    static int reads = 0;
    const int handle = open_it(path, flags, mode);
    opened_as(handle) = {.store = true, .cut = ++reads == 2 && asked("KEYSNEAK_SHIM_CUT")};
    return handle;
  }
  const int handle = open_it(path, flags, mode);
  if ((flags & O_ACCMODE) != O_RDONLY && is_draft(path)) opened_as(handle) = {.draft = true};
  return handle;
}

mode_t mode_of(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return opened(path, flags, mode, real<int(const char*, int, ...)>("open"));
}

extern "C" ssize_t readlink(const char* path, char* text, size_t size) {
  if (refused_as_unseen(path)) return -1;
  const char* self = std::getenv("KEYSNEAK_SHIM_PROC_SELF");
  if (self && std::string_view(path) == "/proc/self") {
    const size_t length = std::min(std::strlen(self), size);
    std::memcpy(text, self, length);
    return static_cast<ssize_t>(length);
  }
  return real<ssize_t(const char*, char*, size_t)>("readlink")(path, text, size);
}

extern "C" int stat(const char* path, struct stat* status) {
  if (refused_as_unseen(path)) return -1;
  return real<int(const char*, struct stat*)>("stat")(path, status);
}

extern "C" ssize_t read(int handle, void* bytes, size_t count) {
  const Opened& opened = opened_as(handle);
  if (opened.store && read_fails) {
    errno = EIO;
    return -1;
  }
  if (opened.store && interrupted(count)) return -1;
  if (opened.cut) {
    const off_t at = lseek(handle, 0, SEEK_CUR);
    const off_t end = number("KEYSNEAK_SHIM_CUT");
    count = at >= end ? 0 : std::min(count, static_cast<size_t>(end - at));
  }
  return real<ssize_t(int, void*, size_t)>("read")(handle, bytes, count);
}

extern "C" ssize_t write(int handle, const void* bytes, size_t count) {
  const Opened& opened = opened_as(handle);
  if (opened.draft && !full && interrupted(count)) return -1;
  if (opened.full_owner_file || (opened.draft && full)) {
    errno = ENOSPC;
    return -1;
  }
  return real<ssize_t(int, const void*, size_t)>("write")(handle, bytes, count);
}

extern "C" int close(int handle) {
  opened_as(handle) = {};
  return real<int(int)>("close")(handle);
}

extern "C" int gethostname(char* name, size_t length) {
  const char* host = std::getenv("KEYSNEAK_SHIM_HOST");
  if (!host) return real<int(char*, size_t)>("gethostname")(name, length);
  // As the kernel gives it: cut to the length, and then with no end.
  std::strncpy(name, host, length);
  return 0;
}

extern "C" int flock(int handle, int operation) {
  if (asked("KEYSNEAK_SHIM_NO_LOCKS")) {
    errno = lacking("KEYSNEAK_SHIM_NO_LOCKS", ENOLCK);
    return -1;
  }
  return real<int(int, int)>("flock")(handle, operation);
}

extern "C" int fsync(int handle) {
  static bool stalled = false;
  struct stat status{};
  if (asked("KEYSNEAK_SHIM_STALL") && !stalled && fstat(handle, &status) == 0 &&
      S_ISREG(status.st_mode)) {
    stalled = true;
    raise(SIGSTOP);
  }
  return real<int(int)>("fsync")(handle);
}

extern "C" pid_t getpid() {
  if (const int pid = number("KEYSNEAK_SHIM_PID")) return pid;
  return real<pid_t()>("getpid")();
}

extern "C" int mkdir(const char* path, mode_t mode) {
  if (refused_as_read_only()) return -1;
  return real<int(const char*, mode_t)>("mkdir")(path, mode);
}

extern "C" int unlink(const char* path) {
  if (refused_as_read_only()) return -1;
  return real<int(const char*)>("unlink")(path);
}

extern "C" int link(const char* from, const char* to) {
  if (refused_as_read_only()) return -1;
  if (is_store(to)) appear(to);
  if (asked("KEYSNEAK_SHIM_NO_LINKS")) {
    errno = lacking("KEYSNEAK_SHIM_NO_LINKS", EPERM);
    return -1;
  }
  return real<int(const char*, const char*)>("link")(from, to);
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
  if (refused_as_read_only()) return -1;
  if (asked("KEYSNEAK_SHIM_NO_LINKS")) {
    errno = lacking("KEYSNEAK_SHIM_NO_LINKS", EPERM);
    return -1;
  }
  return real<int(int, const char*, int, const char*, int)>("linkat")(from_folder, from, to_folder,
                                                                      to, flags);
}

extern "C" int rename(const char* from, const char* to) {
  if (refused_as_read_only()) return -1;
  static bool replaced = false;
  const char* owner = std::getenv("KEYSNEAK_SHIM_OWNER");
  if (owner && std::string_view(from).ends_with(".owner") && !std::exchange(replaced, true)) {
    real<int(const char*, const char*)>("rename")(owner, from);
  }
  if (is_store(to)) appear(to);
  const int result = real<int(const char*, const char*)>("rename")(from, to);
  if (result == 0 && asked("KEYSNEAK_SHIM_KILL_ASIDE") &&
      std::string_view(from).ends_with(".owner")) {
    raise(SIGKILL);
  }
  return result;
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned flags) {
  if (refused_as_read_only()) return -1;
  if (asked("KEYSNEAK_SHIM_NO_SWAP") && flags != 0) {
    // The kernel looks the names up before it asks the file system, which then refuses the flags.
    struct stat status{};
    const bool there = fstatat(to_folder, to, &status, AT_SYMLINK_NOFOLLOW) == 0;
    errno = (flags & RENAME_EXCHANGE) && !there   ? ENOENT
            : (flags & RENAME_NOREPLACE) && there ? EEXIST
                                                  : lacking("KEYSNEAK_SHIM_NO_SWAP", EINVAL);
    return -1;
  }
  if ((flags & RENAME_NOREPLACE) && is_store(to)) appear(to);
  static bool linked = false;
  const char* link_to = std::getenv("KEYSNEAK_SHIM_LINK");
  if (link_to && (flags & RENAME_EXCHANGE) && !std::exchange(linked, true)) {
    unlinkat(to_folder, to, 0);
    symlinkat(link_to, to_folder, to);
  }
  const int result = real<int(int, const char*, int, const char*, unsigned)>("renameat2")(
      from_folder, from, to_folder, to, flags);
  if (result != 0 || !(flags & RENAME_EXCHANGE)) return result;
  if (asked("KEYSNEAK_SHIM_KILL")) raise(SIGKILL);
  static bool unread = false;
  if (asked("KEYSNEAK_SHIM_UNREAD_SWAP") && !std::exchange(unread, true)) {
    std::snprintf(unreadable_draft, sizeof unreadable_draft, "%s", from);
  }
  static bool paused = false;
  if (asked("KEYSNEAK_SHIM_PAUSE") && !std::exchange(paused, true)) raise(SIGSTOP);
  static int saves = 0;
  if (busy_saves > 0) {
    busy_saves = busy_saves - 1;
    // Where the old file went, as if a save of another game had landed just before the swap.
    if (FILE* old = std::fopen(from, "a")) {
      std::fprintf(old, "busy=%d\n", ++saves);
      std::fclose(old);
    }
  }
  return result;
}
