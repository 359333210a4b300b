#include "platform/store/owner_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/parse_number.h"
#include "platform/store/store_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using store_files::PlainFile;

std::string host_name() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name;
}

// When the process began, in clock ticks since the machine started; none if that is not to be
// seen, as where it has ended.
std::optional<long long> start_of(pid_t process) {
  std::error_code error;
  const std::optional<PlainFile> stat =
      store_files::read_plain_file("/proc/" + std::to_string(process) + "/stat", error);
  if (!stat) return std::nullopt;
  // After the name in brackets, which may hold anything, come the state and then field 4 on.
  std::istringstream fields(stat->text.substr(stat->text.rfind(')') + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
  }
  return parse_number<long long>(field);
}

std::chrono::system_clock::time_point began_at(long long ticks) {
  std::timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const auto since_boot =
      std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
  const auto before_start = std::chrono::duration<double>(
      static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
  return std::chrono::system_clock::now() -
         std::chrono::duration_cast<std::chrono::system_clock::duration>(since_boot - before_start);
}

// "pid host start number": older games wrote only "pid host".
struct Words {
  pid_t process = 0;
  std::string host;
  std::optional<long long> start;
};

std::optional<Words> words_of(const std::string& text) {
  std::istringstream read(text);
  long process = 0;
  Words words;
  std::string start;
  if (!(read >> process >> words.host) || process <= 0) return std::nullopt;
  words.process = static_cast<pid_t>(process);
  if (read >> start) words.start = parse_number<long long>(start);
  return words;
}

std::string this_hold() {
  const std::optional<long long> start = start_of(getpid());
  char number[16];
  std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(std::random_device()()));
  return std::to_string(getpid()) + " " + host_name() + " " +
         (start ? std::to_string(*start) : "-") + " " + number + "\n";
}

std::string holder_named(const std::string& text) {
  const std::optional<Words> words = words_of(text);
  if (!words) return "";
  const std::string process = "process " + std::to_string(words->process);
  return words->host == host_name() ? process : process + " on host " + words->host;
}

// Another machine's game may hold it, and is never to be judged from here.
bool no_game_holds(const PlainFile& found, std::chrono::milliseconds patience) {
  const std::chrono::system_clock::time_point made{
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(found.modified.tv_sec) +
          std::chrono::nanoseconds(found.modified.tv_nsec))};
  const std::optional<Words> words = words_of(found.text);
  if (!words) return std::chrono::system_clock::now() - made > patience;
  if (words->host != host_name()) return false;
  if (kill(words->process, 0) != 0 && errno == ESRCH) return true;
  const std::optional<long long> began = start_of(words->process);
  if (!began) return false;
  if (words->start) return *words->start != *began;
  // The ticks and the machine's start are known to within a second.
  return began_at(*began) > made + 1s;
}

// Unless another game's has taken the name meanwhile: two cannot both hold it.
void put_back(const fs::path& aside, const fs::path& file) {
  if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) return;
  if (store_files::lacks_flags(errno) && link(aside.c_str(), file.c_str()) != 0 &&
      store_files::lacks_links(errno)) {
    // A plain rename replaces unseen.
    struct stat there{};
    if (lstat(file.c_str(), &there) != 0 && errno == ENOENT &&
        rename(aside.c_str(), file.c_str()) == 0) {
      return;
    }
  }
  unlink(aside.c_str());
}

// Another game may have put its own in the place of the one judged. So it is moved aside, and
// removed if it says `words`, put back if not. Whether it was moved.
bool remove_if_it_says(const fs::path& file, const std::string& words) {
  const fs::path aside = fs::path(file) += ".aside-" + std::to_string(getpid());
  if (rename(file.c_str(), aside.c_str()) != 0) return false;
  std::error_code error;
  const std::optional<PlainFile> moved = store_files::read_plain_file(aside, error);
  if (moved && moved->text == words) {
    unlink(aside.c_str());
  } else {
    put_back(aside, file);
  }
  return true;
}

enum class Made { made, taken, refused };

Made make(const fs::path& file, const std::string& words) {
  const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (made < 0) return errno == EEXIST ? Made::taken : Made::refused;
  const bool written = store_files::write_all(made, words);
  close(made);
  // No other game clears one so young.
  if (!written) unlink(file.c_str());
  return written ? Made::made : Made::refused;
}

}  // namespace

// There is nothing to block in, so the wait looks again every millisecond. Games that save one
// after another hand the file on, each within the patience: only one that holds it longer has
// stalled.
OwnerFile::Taking OwnerFile::take(std::chrono::milliseconds wait,
                                  std::chrono::milliseconds patience) {
  constexpr int most_waits = 10;
  constexpr int most_clears = 10;
  const std::string words = this_hold();
  const Clock::time_point start = Clock::now();
  std::optional<std::string> holder;
  Clock::time_point holder_since;
  for (int clears = 0;;) {
    const Made made = make(path_, words);
    if (made == Made::made) words_ = words;
    if (made != Made::taken) return {.held = made == Made::made};
    std::error_code error;
    const std::optional<PlainFile> found = store_files::read_plain_file(path_, error);
    if (!found && error == std::errc::no_such_file_or_directory) continue;  // just let go
    if (!found) return {};
    if (clears < most_clears && no_game_holds(*found, patience) &&
        remove_if_it_says(path_, found->text)) {
      ++clears;
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (found->text != holder) {
      holder = found->text;
      holder_since = now;
    }
    const bool stalled = now - holder_since >= wait;
    if (stalled || now - start >= most_waits * wait) {
      return {.busy = true,
              .holder = stalled && wait > 0ms ? holder_named(*holder) : "",
              .waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - start)};
    }
    std::this_thread::sleep_for(1ms);
  }
}

void OwnerFile::release() {
  if (!words_.empty()) remove_if_it_says(path_, words_);
  words_.clear();
}

}  // namespace platform
