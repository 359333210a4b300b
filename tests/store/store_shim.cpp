// Loaded with LD_PRELOAD into a game that saves, it makes the rare troubles of a shared progress
// file happen every time. Each is asked for by a variable:
//   KEYSNEAK_SHIM_NO_LOCKS   flock fails, as on a file system without locks
//   KEYSNEAK_SHIM_NO_SWAP    rename takes no flags, as on network shares and encrypted folders
//   KEYSNEAK_SHIM_NO_LINKS   hard links cannot be made, as on some shared folders
//   KEYSNEAK_SHIM_STALL      the first fsync of a file stops the process, as a hanging disk would
//   KEYSNEAK_SHIM_KILL       the first swap of two files kills the process right after it
//   KEYSNEAK_SHIM_PAUSE      the first swap stops the process right after it
//   KEYSNEAK_SHIM_LINK=PATH  just before the first swap, the store becomes a link to PATH
//   KEYSNEAK_SHIM_BUSY       after each swap another game has saved where the swap put the old
//                            file, until the process gets SIGUSR1
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

template <class Function>
Function* real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

bool asked(const char* variable) {
  return std::getenv(variable) != nullptr;
}

volatile std::sig_atomic_t busy = 0;

[[gnu::constructor]] void start() {
  if (!asked("KEYSNEAK_SHIM_BUSY")) return;
  busy = 1;
  std::signal(SIGUSR1, [](int) { busy = 0; });
}

}  // namespace

extern "C" int flock(int handle, int operation) {
  if (asked("KEYSNEAK_SHIM_NO_LOCKS")) {
    errno = ENOLCK;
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

extern "C" int link(const char* from, const char* to) {
  if (asked("KEYSNEAK_SHIM_NO_LINKS")) {
    errno = EPERM;
    return -1;
  }
  return real<int(const char*, const char*)>("link")(from, to);
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
  if (asked("KEYSNEAK_SHIM_NO_LINKS")) {
    errno = EPERM;
    return -1;
  }
  return real<int(int, const char*, int, const char*, int)>("linkat")(from_folder, from, to_folder,
                                                                      to, flags);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned flags) {
  if (asked("KEYSNEAK_SHIM_NO_SWAP") && flags != 0) {
    // The kernel looks the names up before it asks the file system, which then refuses the flags.
    struct stat status{};
    const bool there = fstatat(to_folder, to, &status, AT_SYMLINK_NOFOLLOW) == 0;
    errno = (flags & RENAME_EXCHANGE) && !there   ? ENOENT
            : (flags & RENAME_NOREPLACE) && there ? EEXIST
                                                  : EINVAL;
    return -1;
  }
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
  static bool paused = false;
  if (asked("KEYSNEAK_SHIM_PAUSE") && !std::exchange(paused, true)) raise(SIGSTOP);
  static int saves = 0;
  if (busy) {
    // Where the old file went, as if a save of another game had landed just before the swap.
    if (FILE* old = std::fopen(from, "a")) {
      std::fprintf(old, "busy=%d\n", ++saves);
      std::fclose(old);
    }
  }
  return result;
}
