#include "platform/store/owner_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>
#include <sstream>
#include <string_view>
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

// Whether /proc shows the processes of this game's pid namespace, as a sandbox may not.
bool sees_its_processes() {
  char self[32] = "";
  const ssize_t length = readlink("/proc/self", self, sizeof self - 1);
  return length > 0 &&
         std::string_view(self, static_cast<std::size_t>(length)) == std::to_string(getpid());
}

// When the process began, in clock ticks since the machine started; none if that is not to be
// seen, as where it has ended.
std::optional<long long> start_of(const std::string& process) {
  std::error_code error;
  const std::optional<PlainFile> stat =
      store_files::read_plain_file("/proc/" + process + "/stat", error);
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

// "pid host start number space", where the space is the pid namespace's inode number, so that a
// pid is judged only where it means the same process. Older games wrote no space, or only
// "pid host". A "-" is what could not be seen.
struct Words {
  std::string process;  // as written, since it may name a process that no pid here can be
  std::string host;
  std::optional<long long> start;
  std::optional<unsigned long long> space;
};

bool is_pid(std::string_view text) {
  return std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); }) &&
         text.find_first_not_of('0') != std::string_view::npos;
}

std::optional<Words> words_of(const std::string& text) {
  std::istringstream read(text);
  Words words;
  std::string start, number, space;
  if (!(read >> words.process >> words.host) || !is_pid(words.process)) return std::nullopt;
  if (read >> start) words.start = parse_number<long long>(start);
  if (read >> number >> space) words.space = parse_number<unsigned long long>(space);
  return words;
}

Words this_game() {
  struct stat space{};
  return {
      .process = std::to_string(getpid()),
      .host = host_name(),
      .start = start_of("self"),
      .space = stat("/proc/self/ns/pid", &space) == 0 ? std::optional(space.st_ino) : std::nullopt};
}

template <class Number>
std::string or_dash(const std::optional<Number>& number) {
  return number ? std::to_string(*number) : "-";
}

std::string words_for_a_hold(const Words& game) {
  char number[16];
  std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(std::random_device()()));
  return game.process + " " + game.host + " " + or_dash(game.start) + " " + number + " " +
         or_dash(game.space) + "\n";
}

// Where the game that the words name runs, if not where a pid means what it means to this game.
std::string elsewhere(const Words& words, const Words& game) {
  if (words.host != game.host) return " on host " + words.host;
  if (words.space && words.space != game.space) return " in another sandbox on this host";
  return "";
}

std::string holder_named(const std::string& text, const Words& game) {
  const std::optional<Words> words = words_of(text);
  return words ? "process " + words->process + elsewhere(*words, game) : "";
}

// Another machine's or another sandbox's game may hold it, and is never to be judged from here.
bool no_game_holds(const PlainFile& found, const Words& game, std::chrono::milliseconds patience) {
  const std::chrono::system_clock::time_point made{
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(found.modified.tv_sec) +
          std::chrono::nanoseconds(found.modified.tv_nsec))};
  const std::optional<Words> words = words_of(found.text);
  // Either way, as after a clock was set back.
  if (!words) return std::chrono::abs(std::chrono::system_clock::now() - made) > patience;
  if (!elsewhere(*words, game).empty()) return false;
  const std::optional<pid_t> process = parse_number<pid_t>(words->process);
  if (!process || !store_files::is_alive(*process)) return true;
  // The game holds one at a time, and none while it takes one: this is of an earlier hold, which
  // it could not remove.
  if (*process == getpid() && game.start && words->start == game.start &&
      words->space == game.space) {
    return true;
  }
  const std::optional<long long> began =
      sees_its_processes() ? start_of(words->process) : std::nullopt;
  if (!began) return false;
  if (words->start) return *words->start != *began;
  // The ticks and the machine's start are known to within a second.
  return began_at(*began) > made + 1s;
}

// Unless another game's has taken the name meanwhile: two cannot both hold it.
void put_back(const fs::path& aside, const fs::path& file) {
  const store_files::Placing placed = store_files::place_new(aside, file);
  if (placed != store_files::Placing::placed && placed != store_files::Placing::unseen) {
    unlink(aside.c_str());
  }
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

// What a game left aside, killed as it judged the owner file or let go of it, is put back to be
// judged as the owner file is, so that a live game's hold is not lost, nor an ended one's left for
// good; unless it was that game's own, or another owner file has taken the name. A game at work
// on one does with it what this one does, or finds it gone.
void put_back_left_aside(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".aside-";
  std::error_code error;
  for (fs::directory_iterator entry(store_files::folder_of(file), error), end;
       !error && entry != end; entry.increment(error)) {
    const fs::path& path = entry->path();
    const std::string name = path.filename();
    if (!name.starts_with(prefix)) continue;
    const std::string mover = name.substr(prefix.size());
    if (!is_pid(mover)) continue;
    std::error_code unread;
    const std::optional<PlainFile> aside = store_files::read_plain_file(path, unread);
    if (!aside) continue;
    // As it let go, or found an earlier hold of its own.
    const std::optional<Words> words = words_of(aside->text);
    if (words && words->process == mover) {
      unlink(path.c_str());
    } else {
      put_back(path, file);
    }
  }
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
  // docs/store.md: "for each of them up to half a second, and for all of them up to five seconds".
  constexpr int most_waits = 10;
  constexpr int most_clears = 10;
  const Words game = this_game();
  const std::string words = words_for_a_hold(game);
  put_back_left_aside(path_);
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
    if (!found) return {.unusable = store_files::unusable(error)};
    if (clears < most_clears && no_game_holds(*found, game, patience) &&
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
              .holder = stalled && wait > 0ms ? holder_named(*holder, game) : "",
              .waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - start)};
    }
    std::this_thread::sleep_for(1ms);
  }
}

OwnerFile::~OwnerFile() {
  if (!words_.empty()) remove_if_it_says(path_, words_);
}

}  // namespace platform
