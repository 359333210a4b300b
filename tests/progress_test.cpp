/*
 * Checks how progress survives between launches, in real files in scratch folders. A table of file
 * contents is launched and won from, comparing the repaired values, the file and the warnings.
 * Further tests run games in child processes on one shared file, where a say and hear exchange
 * fixes the order in which they read and win. The last one sets environment variables to see which
 * path the progress file gets.
 */
#include <gmock/gmock.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

#include "app/globals.h"
#include "hosts/desktop/desktop_services.h"
#include "levels/level_list.h"
#include "platform/store/file_store.h"
#include "store/writer.h"
#include "support/child_process.h"
#include "support/game.h"
#include "support/listeners.h"
#include "support/player.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Matcher;

// Gives the three lines in the order in which the shared file is later compared as exact text, so
// changing their order here breaks that test too.
std::string progress(int level, int current) {
  return "isRunMoreThanOnce=true\nGet_Level=" + std::to_string(level) +
         "\nGet_Current_Level=" + std::to_string(current) + "\n";
}

// The file's order is that of the first writes, and means nothing.
std::multiset<std::string> lines_of(const std::string& text) {
  // A multiset keeps repeated lines apart, so a key left in the file twice does not pass for one
  // written once. A missing end to the last line makes no difference.
  std::istringstream stream(text);
  std::multiset<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.insert(line);
  return lines;
}

// Goes to the map, and counts the badges that answer there.
int open_badges(Game& game) {
  game.at(11.5).tap("Home_play.png");
  game.wait(1.1);
  // An open badge keeps its lock node, at opacity 0, and the first badge has no lock to count.
  // With level 3 stored, three locks are clear and the result is 4.
  const std::vector<NodeState> locks = game.all("Lock.png");
  return 1 + static_cast<int>(std::ranges::count(locks, 0, &NodeState::opacity));
}

TEST(Progress, WhateverTheFileHoldsTheReadableProgressLastsAndLaterWinsAreSaved) {
  const int last = keysneak::level_count();
  const std::string marker = "isRunMoreThanOnce=true\n";
  const std::string far = std::to_string(last + 2);
  // The rows follow one rule. A Get_Level that is readable and in range wins, and the current
  // level becomes one more: 2 and 7 give 2 and 3. Otherwise a current level in range decides: 12
  // and 5 give 4 and 5. Failing both, a value too high comes down to the last level, and with
  // nothing readable the game begins at 0 and 1. The stored level ends at one below the count of
  // levels, as winning the last level stores nothing.
  const struct {
    const char* name;
    std::optional<std::string> text;  // none for no file at all
    int launched;                     // the stored level after the launch
    int won;                          // and after a win of the next level
    std::vector<std::string> lines;   // on stderr, each with this
    bool untouched = false;           // the launch leaves the file as it was
  } rows[] = {
      {"first run", {}, 0, 1, {}},
      {"in step", progress(3, 4), 3, 4, {}},
      {"all won", progress(last - 1, last), last - 1, last - 1, {}},
      {"current far ahead",
       progress(5, 99),
       5,
       6,
       {"Get_Current_Level was 99, out of its range 1 to 10, now 6"}},
      {"current ahead",
       progress(2, 7),
       2,
       3,
       {"Get_Current_Level was 7, which does not agree with Get_Level 2, now 3"}},
      {"current behind",
       progress(3, 3),
       3,
       4,
       {"Get_Current_Level was 3, which does not agree with Get_Level 3, now 4"}},
      {"level too high",
       progress(last + 2, last + 3),
       last - 1,
       last - 1,
       {"Get_Level was " + far + ", out of its range 0 to " + std::to_string(last - 1) + ", now " +
        std::to_string(last - 1)}},
      {"level below 0",
       progress(-3, 1),
       0,
       1,
       {"Get_Level was -3, out of its range 0 to 9, now 0"}},
      {"level below 0, current valid",
       progress(-1, 4),
       3,
       4,
       {"Get_Level was -1, out of its range 0 to 9, now 3"}},
      {"level too high, current valid",
       progress(last + 2, 5),
       4,
       5,
       {"Get_Level was " + far + ", out of its range 0 to 9, now 4"}},
      {"a key twice", progress(5, 6) + "Get_Level=2\n", 5, 6, {}, true},
      {"a line of neither key nor value",
       progress(3, 4) + "@@@\n",
       3,
       4,
       {"progress is damaged; going on with what can be read, and keeping it as "}},
      {"blanks round the =", marker + "Get_Level = 3\nGet_Current_Level =4\n", 3, 4, {}, true},
      {"a leading +", marker + "Get_Level=+3\nGet_Current_Level=+4\n", 3, 4, {}, true},
      {"level unreadable",
       marker + "Get_Level=3abc\nGet_Current_Level=6\n",
       5,
       6,
       {"damaged", ": Get_Level could not be read, now 5"}},
      {"level a NUL",
       marker + "Get_Level=\0\nGet_Current_Level=6\n"s,
       5,
       6,
       {"damaged", ": Get_Level could not be read, now 5"}},
      {"damaged, with no end to the last line",
       "Get_Level=3abc\nGet_Current_Level=6",
       5,
       6,
       {"damaged",
        ": isRunMoreThanOnce was missing, now true; Get_Level could not be read, now 5"}},
      {"only current, too high",
       marker + "Get_Current_Level=" + far + "\n",
       last - 1,
       last - 1,
       {"Get_Level was missing, now " + std::to_string(last - 1) + "; Get_Current_Level was " +
        far + ", out of its range 1 to 10, now " + std::to_string(last)}},
      {"nothing readable",
       marker + "Get_Level=x\n",
       0,
       1,
       {"damaged", ": Get_Level could not be read, now 0; Get_Current_Level was missing, now 1"}},
      {"marker missing",
       "Get_Level=5\nGet_Current_Level=6\n",
       5,
       6,
       {": isRunMoreThanOnce was missing, now true"}},
      {"marker false",
       "isRunMoreThanOnce=false\nGet_Level=5\nGet_Current_Level=6\n",
       5,
       6,
       {": isRunMoreThanOnce was false, which does not agree with the progress stored, now true"}},
      {"marker a number",
       "isRunMoreThanOnce=1\nGet_Level=5\nGet_Current_Level=6\n",
       5,
       6,
       {": isRunMoreThanOnce was a number, not true, now true"}},
      {"marker behind a byte-order mark",
       "\xef\xbb\xbf" + progress(5, 6),
       5,
       6,
       {"damaged", ": isRunMoreThanOnce could not be read, now true"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each row, as a damaged copy kept from one row would otherwise be there for
    // the next.
    const ScratchFolder folder;
    if (row.text) folder.write("progress", *row.text);
    WarningLog log;
    platform::FileStore store(folder / "progress", log);
    Game game({}, {.store = &store});
    const int open = row.launched + 1;
    EXPECT_EQ(open_badges(game), open);
    // An untouched row must keep even its odd spelling or its repeated key; any other must hold
    // just the three repaired lines.
    EXPECT_EQ(lines_of(folder.read("progress")),
              lines_of(row.untouched ? *row.text : progress(row.launched, open)));
    if (fs::exists(folder / "progress.damaged")) {
      // Were both names links to one file, a later write in place to the progress would change the
      // kept copy as well.
      EXPECT_FALSE(fs::equivalent(folder / "progress", folder / "progress.damaged"));
    }

    // The highest open badge is the next level to win. Where all is won it is the last level, and
    // so the stored level stays the same after it.
    game.tap("Map_" + std::to_string(open) + ".png");
    ASSERT_TRUE(win_level(game.wait(1.1)));
    EXPECT_EQ(lines_of(folder.read("progress")), lines_of(progress(row.won, row.won + 1)));

    // The store warns straight into the log, while the game's own warnings come as events behind a
    // prefix of eight characters. They are added after the store's, so a row lists the line on
    // damage first and the repair second. The match is exact, so a row without lines also proves
    // that neither launch nor win warned.
    for (const std::string& event : game.take_events()) {
      if (event.starts_with("warning ")) log.warnings.push_back(event.substr(8));
    }
    std::vector<Matcher<std::string>> lines;
    for (const std::string& line : row.lines) lines.push_back(HasSubstr(line));
    EXPECT_THAT(log.warnings, ElementsAreArray(lines));
  }
}

// A game in a process of its own, on the map of a shared progress file. When told, it wins its
// levels from the first badge on, and says what `Level` is then.
ChildProcess game_on(const std::filesystem::path& file, int wins,
                     platform::StoreTiming timing = {}) {
  return ChildProcess([&file, wins, timing](const ChildProcess& parent) {
    WarningLog log;
    platform::FileStore store(file, log, timing);
    Game game({}, {.store = &store, .harmless_sweeps = true});
    // The store is read by now, and the number of open badges tells the parent so. The wait that
    // follows lets a test have several games read the same old file before any of them wins.
    const int open = open_badges(game);
    parent.say(std::to_string(open));
    parent.hear();
    game.tap("Map_1.png");
    game.wait(1.1);
    for (int won = 0; won < wins; ++won) {
      if (!win_level(game)) return 1;
      // No tap after the final win, since the last level offers no next button.
      if (won + 1 < wins) {
        game.tap("Layer-27_0004_next.png");
        game.wait(11.3);
      }
    }
    // The second number counts the store's warnings alone; those of the game stay among its
    // events.
    parent.say(std::to_string(keysneak::Level) + " " + std::to_string(log.warnings.size()));
    return 0;
  });
}

TEST(Progress, TwoGamesOnOneFileKeepAllThatEitherWon) {
  for (const bool lock_usable : {true, false}) {
    for (const bool more_first : {false, true}) {
      SCOPED_TRACE(std::string(lock_usable ? "lock usable" : "lock a folder") +
                   (more_first ? ", more won first" : ", more won last"));
      const ScratchFolder folder;
      // A folder in the lock's place cannot be opened as a lock file, so each game is expected to
      // warn once and still save.
      if (!lock_usable) std::filesystem::create_directory(folder / "progress.lock");
      folder.write("progress", progress(0, 1));
      // Both have read the file before either wins; one wins level 1, the other levels 1 and 2.
      ChildProcess one = game_on(folder / "progress", more_first ? 2 : 1);
      ChildProcess other = game_on(folder / "progress", more_first ? 1 : 2);
      EXPECT_EQ(one.hear(), "1");
      EXPECT_EQ(other.hear(), "1");

      const std::string warnings = lock_usable ? "0" : "1";
      // The games win in turn, not at once: the other begins only when the first has reported.
      // With more won first, the first says 2, and the other, which wins only level 1 from its old
      // reading of 0, must still end at 2.
      one.say("play");
      EXPECT_EQ(one.hear(), (more_first ? "2 " : "1 ") + warnings);
      other.say("play");
      EXPECT_EQ(other.hear(), "2 " + warnings) << "the later game takes up what the other won";
      EXPECT_EQ(one.wait(), 0);
      EXPECT_EQ(other.wait(), 0);
      EXPECT_EQ(folder.read("progress"), progress(2, 3));
    }
  }
}

TEST(Progress, AGameStalledInItsSaveWhileAnotherWinsAllPutsBackNothing) {
  const ScratchFolder folder;
  folder.write("progress", progress(0, 1));
  // It holds the lock, with a draft of what it read before the other game's wins.
  const auto stalled = writer(folder / "progress", "stalled", 1, {"STALL"}, Timing{100, 1000});
  stalled->say("go");
  ASSERT_TRUE(stalled->wait_until_stopped());

  using namespace std::chrono_literals;
  ChildProcess winner =
      game_on(folder / "progress", keysneak::level_count(), {.lock_patience = 100ms});
  EXPECT_EQ(winner.hear(), "1");
  winner.say("play");
  // All ten levels are won, yet 9 is the highest that is stored.
  const int last = keysneak::level_count() - 1;
  EXPECT_EQ(winner.hear(), std::to_string(last) + " 1") << "one line on the lock held too long";
  EXPECT_EQ(winner.wait(), 0);

  // Only now does the stalled game go on, with a draft that still says level 0. The end result
  // must hold its own key beside the winner's levels, so it may not simply put that draft in
  // place.
  stalled->kill(SIGCONT);
  finish(*stalled);
  EXPECT_EQ(lines_of(folder.read("progress")), lines_of(progress(last, last + 1) + "stalled=1\n"));
}

// Sets a variable for as long as it lives.
class Variable {
 public:
  Variable(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before the change, as setenv may overwrite or free what getenv points to. If the
    // variable was unset, the old value stays empty and the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  // A copy would restore the old value a second time, perhaps in the midst of another's life.
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  ~Variable() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) const {
    if (value) {
      // The 1 replaces a value that is already there; with 0 a HOME from outside would stay.
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

  // Only the pointer is kept, so the name must outlive the object, as a literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Progress, IsKeptInTheDataFolderOfAnAbsoluteHome) {
  const passwd* user = getpwuid(getuid());
  // A user without an entry gives a null pointer, and so an empty path. The name is copied at once
  // because a later getpwuid may reuse its memory.
  const std::filesystem::path listed = user ? user->pw_dir : "";
  const std::optional<std::filesystem::path> listed_file =
      listed.is_absolute() ? std::optional(listed / ".local/share/keysneak/progress")
                           : std::nullopt;
  // An absolute data folder comes first, whatever the home is; then an absolute home; then the
  // home listed for the user. Relative and empty values count as unset, and if the listed home is
  // not absolute either, no file is expected.
  const struct {
    std::optional<std::string> home, data;
    std::optional<std::filesystem::path> file;
  } rows[] = {
      {"/h", {}, "/h/.local/share/keysneak/progress"},
      {"/h", "/d", "/d/keysneak/progress"},
      {"/h", "d", "/h/.local/share/keysneak/progress"},
      {"h", "/d", "/d/keysneak/progress"},
      {"h", {}, listed_file},
      {"", "", listed_file},
      {{}, {}, listed_file},
  };
  for (const auto& [home, data, file] : rows) {
    SCOPED_TRACE(home.value_or("(unset)") + ", " + data.value_or("(unset)"));
    const Variable home_variable("HOME", home);
    const Variable data_variable("XDG_DATA_HOME", data);
    EXPECT_EQ(hosts::progress_file(), file);
  }
}

}  // namespace
}  // namespace tests
