// Where a file system has no locks, the owner file that games make in their turn: how a game
// judges one that it finds, and what it tells the player of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/store/file_store.h"
#include "store/store_test.h"
#include "support/child_process.h"
#include "support/descriptors.h"

namespace tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FileStore;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

std::string host_name() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name;
}

// The words that the game in `process` writes, with a number that no hold of its drew.
std::string words_of(pid_t process, const std::string& host = host_name()) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), {}};
  // Field 22, when the process began, is the 20th after the name in brackets.
  std::istringstream fields(text.substr(text.rfind(')') + 1));
  std::string start;
  for (int field = 3; field <= 22; ++field) fields >> start;
  struct stat space{};
  ::stat("/proc/self/ns/pid", &space);
  return std::to_string(process) + " " + host + " " + start + " 0badcafe " +
         std::to_string(space.st_ino) + "\n";
}

// The pid of a process that has ended, which no other process has taken yet.
pid_t an_ended_process() {
  ChildProcess ended([](const ChildProcess&) { return 0; });
  ended.wait();
  return ended.pid();
}

// A process that lives until it is told anything.
ChildProcess a_living_process() {
  return ChildProcess([](const ChildProcess& parent) {
    parent.hear();
    return 0;
  });
}

TEST_F(FileStoreTest, GamesThatHandTheOwnerFileOnAreNotTakenForOneThatStalledNorWaitedForLong) {
  const struct {
    const char* name;
    int patience_ms;
    int hand_ons;  // none for as long as the game saves
    int every_ms;
    std::vector<std::string> said;
  } rows[] = {
      {"for a while", 150, 30, 10, {}},
      // However often they hand it on, it waits ten patiences at most.
      {"for ever", 40, 0, 4, {"could not lock"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ScratchFolder here;
    const auto game =
        writer(here / "progress", "level", 3, {"NO_LOCKS"}, Timing{row.patience_ms, 1000});
    // Two games that save one after another, each holding the owner file for a few milliseconds
    // and naming itself in it: this one and the test. The file keeps its inode number, as a
    // removed file's number goes to the next one made, and without the moment between in which
    // the game could take it.
    const pid_t test = getpid();
    ChildProcess others([&](const ChildProcess& parent) {
      const int owner =
          open((here / "progress.owner").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      // Not past the test, whatever becomes of it.
      for (int hand_on = 0; (row.hand_ons == 0 || hand_on < row.hand_ons) && getppid() == test;
           ++hand_on) {
        const std::string words =
            std::to_string(hand_on % 2 ? getpid() : test) + " " + host_name() + "\n";
        if (pwrite(owner, words.data(), words.size(), 0) < 0 || ftruncate(owner, words.size()) != 0)
          return 1;
        if (hand_on == 0) parent.say("holding");
        usleep(row.every_ms * 1000);
      }
      fs::remove(here / "progress.owner");
      return 0;
    });
    EXPECT_EQ(others.hear(), "holding");
    EXPECT_THAT(save_and_close(*game), ElementsAreArray(saying(row.said)));
    if (row.hand_ons == 0) others.kill(SIGKILL);
    EXPECT_EQ(others.wait(), row.hand_ons == 0 ? -SIGKILL : 0);
    EXPECT_EQ(FileStore(here / "progress", log).get_int("level"), 3);
  }
}

TEST_F(FileStoreTest, AnOwnerFileThatNoGameHoldsIsClearedAtOnceAndOneThatAGameMayHoldIsNot) {
  // As long as a machine's name may be.
  const std::string host(64, 'h');
  const std::string gone = std::to_string(an_ended_process());
  // It began after the owner files were made, five seconds before it by default.
  const fs::file_time_type before_later = fs::file_time_type::clock::now();
  const ChildProcess later = a_living_process();
  const std::string here_and_now = std::to_string(later.pid()) + " " + host;
  const struct {
    const char* name;
    std::string words;
    bool cleared;
    std::vector<std::string> said;
    fs::file_time_type::duration age = 5s;
    bool the_games_own = false;  // in place of the words
  } rows[] = {
      {"empty", "", true, {}},
      // Words without a start are judged by the file's time, known to within a second.
      {"of a process that began within a second after it",
       here_and_now + "\n",
       false,
       {"another game (process " + std::to_string(later.pid()) + ") has held"},
       500ms},
      {"of a process that began over a second after it", here_and_now + "\n", true, {}, 1500ms},
      {"naming no game", "a game\n", true, {}},
      // As after the clock was set back.
      {"naming no game, dated hours ahead", "", true, {}, -3h},
      {"of a process that has ended", gone + " " + host + "\n", true, {}},
      {"of a process that began after it", here_and_now + "\n", true, {}},
      {"of a process that began at another time", here_and_now + " 1 0badcafe\n", true, {}},
      // Its words say so, though its time does not.
      {"of a process that began at another time, made just now",
       here_and_now + " 1 0badcafe\n",
       true,
       {},
       0s},
      {"of a process that no pid here can be", "4294967297 " + host + "\n", true, {}},
      // The game holds one at a time: this one it left.
      {"of the game itself, from another hold", "", true, {}, 5s, true},
      // It may be a game of another machine that shares the folder.
      {"of another machine",
       "4294967297 elsewhere 1 0badcafe\n",
       false,
       {"another game (process 4294967297 on host elsewhere) has held"}},
      // Or of a sandbox on this one, whose pids mean other processes here, or none.
      {"of a process that has ended, in another sandbox",
       gone + " " + host + " 1 0badcafe 1\n",
       false,
       {"another game (process " + gone + " in another sandbox on this host) has held"}},
      {"of a process that began at another time, in another sandbox",
       "1 " + host + " 1 0badcafe 1\n",
       false,
       {"another game (process 1 in another sandbox on this host) has held"}},
  };
  for (const auto& [name, words, cleared, said, age, the_games_own] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    const auto game = writer(here / "progress", "level", 2, {"NO_LOCKS", "HOST=" + host}, quick);
    const fs::path owner = here / "progress.owner";
    here.write("progress.owner", the_games_own ? words_of(game->pid(), host) : words);
    fs::last_write_time(owner, before_later - age);
    struct stat before{};
    stat(owner.c_str(), &before);
    EXPECT_THAT(save_and_close(*game), ElementsAreArray(saying(said)));
    EXPECT_EQ(FileStore(here / "progress", log).get_int("level"), 2);
    struct stat after{};
    EXPECT_EQ(stat(owner.c_str(), &after) == 0, !cleared);
    // Not even moved aside and back, in which moment a third game could take it.
    if (!cleared) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
      EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    }
  }
  later.say("done");
}

// In a sandbox whose /proc shows nothing, or another's processes, a pid there may mean any process.
TEST_F(FileStoreTest, WhereProcIsNotTheGamesOwnAnOwnerFileOfALivingProcessIsNotJudgedByItsStart) {
  const ChildProcess living = a_living_process();
  const std::string pid = std::to_string(living.pid());
  const std::string words = pid + " " + host_name() + " 1 0badcafe\n";
  for (const char* trouble : {"NO_PROC", "PROC_SELF=1"}) {
    SCOPED_TRACE(trouble);
    const ScratchFolder here;
    const auto game = writer(here / "progress", "level", 1, {"NO_LOCKS", trouble}, quick);
    here.write("progress.owner", words);
    EXPECT_THAT(save_and_close(*game),
                ElementsAre(HasSubstr("another game (process " + pid + ") has held")));
    EXPECT_EQ(here.read("progress.owner"), words);
    EXPECT_EQ(FileStore(here / "progress", log).get_int("level"), 1);
  }
  living.say("done");
}

// As the first processes of a sandbox are, whose /proc is their own.
TEST_F(FileStoreTest, WhereProcIsTheGamesOwnAOneDigitPidStillJudgesAnOwnerFileByItsStart) {
  const ChildProcess living = a_living_process();
  folder.write("progress.owner",
               std::to_string(living.pid()) + " " + host_name() + " 1 0badcafe\n");
  const auto game = writer(file, "level", 1, {"NO_LOCKS", "PID=7", "PROC_SELF=7"}, quick);
  EXPECT_THAT(save_and_close(*game), IsEmpty());
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
  living.say("done");
}

TEST_F(FileStoreTest, AnOwnerFileLetGoOfAsTheGameLooksAtItIsTakenAtOnce) {
  folder.write("progress.owner", "1 elsewhere 1 0badcafe\n");
  const auto game = start_writer(file, "level", 1, {"NO_LOCKS", "LET_GO"}, quick);
  EXPECT_THAT(ready(*game),
              ElementsAre(HasSubstr("no locks on its file system); locking with " +
                                    (folder / "progress.owner").string() + " instead")));
  EXPECT_THAT(save_and_close(*game), IsEmpty());
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

TEST_F(FileStoreTest, AnOwnerFileThatCannotBeReadIsNamedAndLeftAlone) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
    std::string said;
    std::vector<std::string> troubles = {"NO_LOCKS"};
  } rows[] = {
      {"a link", [](const fs::path& owner) { fs::create_symlink("elsewhere", owner); },
       fs::file_type::symlink, "a link"},
      {"a folder", [](const fs::path& owner) { fs::create_directory(owner); },
       fs::file_type::directory, "a folder"},
      {"a named pipe", [](const fs::path& owner) { mkfifo(owner.c_str(), 0644); },
       fs::file_type::fifo, "not a plain file"},
      // Another player's, who let no one read it.
      {"unreadable",
       [](const fs::path& owner) {
         std::ofstream(owner) << "1 elsewhere 1 0badcafe\n";
         fs::permissions(owner, fs::perms::none);
       },
       fs::file_type::regular,
       "Permission denied",
       {"NO_LOCKS", "PLAYER"}},
  };
  for (const auto& [name, make, type, said, troubles] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    const fs::path owner = here / "progress.owner";
    make(owner);
    const auto game = start_writer(here / "progress", "level", 1, troubles, quick);
    EXPECT_THAT(ready(*game), ElementsAre(HasSubstr("nor " + owner.string() + " (" + said +
                                                    "); saving without a lock")));
    EXPECT_THAT(save_and_close(*game), IsEmpty());
    EXPECT_EQ(FileStore(here / "progress", log).get_int("level"), 1);
    EXPECT_EQ(fs::symlink_status(owner).type(), type);
  }
}

TEST_F(FileStoreTest, AGameRemovesNoOwnerFileButTheOneItJudged) {
  const std::string theirs = "1 elsewhere 1 0badcafe\n";
  const auto put_theirs = [&] {
    folder.write("theirs.owner", theirs);
    fs::rename(folder / "theirs.owner", folder / "progress.owner");
  };
  const auto replaced_as_it_is_cleared = [&](const std::string& replacement) {
    folder.write("progress.owner", std::to_string(an_ended_process()) + " " + host_name() + "\n");
    folder.write("theirs.owner", replacement);
    const std::string replacing = "OWNER=" + (folder / "theirs.owner").string();
    return save_and_close(*writer(file, "level", 1, {"NO_LOCKS", replacing}, quick));
  };
  const std::string also_ended = std::to_string(an_ended_process()) + " " + host_name() + "\n";
  const struct {
    const char* name;
    std::function<std::vector<std::string>()> save;
    std::string left;  // none where empty
  } rows[] = {
      {"its own, replaced while it saved",
       [&] {
         const auto game = writer(file, "level", 1, {"NO_LOCKS", "STALL"}, quick);
         game->say("go");
         EXPECT_TRUE(game->wait_until_stopped());
         put_theirs();
         game->kill(SIGCONT);
         return finish(*game);
       },
       theirs},
      {"an ended game's, replaced as it was cleared",
       [&] { return replaced_as_it_is_cleared(theirs); }, theirs},
      // Which it then judges as it did the first.
      {"an ended game's, replaced by another ended game's as it was cleared",
       [&] { return replaced_as_it_is_cleared(also_ended); }, ""},
  };
  for (const auto& [name, save, left] : rows) {
    SCOPED_TRACE(name);
    fs::remove(folder / "progress.owner");
    save();
    if (left.empty()) {
      EXPECT_FALSE(fs::exists(folder / "progress.owner"));
    } else {
      EXPECT_EQ(folder.read("progress.owner"), left);
    }
    EXPECT_EQ(FileStore(file, log).get_int("level"), 1);
  }
}

TEST_F(FileStoreTest, WhatAGameMovedAsideToJudgeIsJudgedByTheNextAsAnOwnerFileIs) {
  const pid_t ended = an_ended_process();
  const std::string gone = std::to_string(ended);
  const ChildProcess living = a_living_process();
  const std::string theirs = "1 elsewhere 1 0badcafe\n";
  const std::string others = "2 elsewhere 1 0badcafe\n";
  const struct {
    const char* name;
    std::string aside;
    pid_t moved_by;
    std::string owner;  // before the game's save, and after it; none where empty
    std::string owner_after;
    std::vector<std::string> said;
  } rows[] = {
      {"an ended game's", gone + " " + host_name() + "\n", ended, "", "", {}},
      {"another machine's, where no owner file is",
       theirs,
       ended,
       "",
       theirs,
       {"(process 1 on host elsewhere)"}},
      // Two cannot both hold it.
      {"another machine's, where another owner file is",
       theirs,
       ended,
       others,
       others,
       {"(process 2 on host elsewhere)"}},
      // Which it is about to remove.
      {"the words of the game that moved it, as it lets go",
       words_of(living.pid()),
       living.pid(),
       "",
       "",
       {}},
  };
  for (const auto& [name, aside, moved_by, owner, owner_after, said] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    here.write("progress.owner.aside-" + std::to_string(moved_by), aside);
    if (!owner.empty()) here.write("progress.owner", owner);
    const auto game = start_writer(here / "progress", "level", 1, {"NO_LOCKS"}, quick);
    std::vector<std::string> warnings = ready(*game);
    for (const std::string& warning : save_and_close(*game)) warnings.push_back(warning);
    std::vector<std::string> lines = {"no locks on its file system"};
    lines.insert(lines.end(), said.begin(), said.end());
    EXPECT_THAT(warnings, ElementsAreArray(saying(lines)));
    std::vector<std::string> left = {"progress", "progress.lock"};
    if (!owner_after.empty()) left.push_back("progress.owner");
    EXPECT_EQ(files_in(here), left);
    if (!owner_after.empty()) {
      EXPECT_EQ(here.read("progress.owner"), owner_after);
    }
  }
  living.say("done");
}

TEST_F(FileStoreTest, NothingOfTheLockIsLeftByAGameKilledRightAfterItMovedAnOwnerFileAside) {
  folder.write("progress.owner", std::to_string(an_ended_process()) + " " + host_name() + "\n");
  const auto killed = start_writer(file, "killed", 1, {"NO_LOCKS", "KILL_ASIDE"}, quick);
  EXPECT_EQ(killed->wait(), -SIGKILL);
  ASSERT_THAT(files_in(folder), ElementsAre("progress.lock", StartsWith("progress.owner.aside-")));
  save_and_close(*writer(file, "level", 1, {"NO_LOCKS"}, quick));
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

// Games of other players that share the folder judge them, so all may read them.
TEST_F(FileStoreTest, WhileAGameHoldsTheOwnerFileItNamesTheHoldForEveryGameToRead) {
  const mode_t umask_before = umask(022);
  const auto game = writer(file, "level", 1, {"NO_LOCKS", "STALL"}, quick);
  umask(umask_before);
  game->say("go");
  ASSERT_TRUE(game->wait_until_stopped());
  EXPECT_EQ(fs::status(folder / "progress.lock").permissions(), fs::perms(0644));
  EXPECT_EQ(fs::status(folder / "progress.owner").permissions(), fs::perms(0644));
  // With a number of its own in place of the one drawn.
  const std::string words = words_of(game->pid());
  const std::string owner = folder.read("progress.owner");
  const std::size_t drawn = words.find("0badcafe");
  ASSERT_EQ(owner.size(), words.size()) << owner;
  EXPECT_EQ(owner.substr(0, drawn) + "0badcafe" + owner.substr(drawn + 8), words);
  EXPECT_THAT(owner.substr(drawn, 8), testing::MatchesRegex("[0-9a-f]{8}"));
  game->kill(SIGCONT);
  warnings_until(*game, "saved");
  // Nor does it keep the owner file open once it has let go.
  for (const fs::path& open_one : open_files(std::to_string(game->pid()))) {
    EXPECT_THAT(open_one.string(), testing::Not(HasSubstr("progress")));
  }
  game->say("close");
  EXPECT_EQ(game->wait(), 0);
}

TEST_F(FileStoreTest, FilesBesideTheOwnerFileThatNoGameMovedAsideAreLeftAlone) {
  const std::string gone = std::to_string(an_ended_process());
  const std::string theirs = "1 elsewhere 1 0badcafe\n";
  // No pid: a game names what it moves aside by its own.
  folder.write("progress.owner.aside-x", theirs);
  folder.write("progress.owner.aside-0", theirs);
  folder.write("progress.owner.aside-", theirs);
  // Not to be read as an owner file.
  fs::create_directory(folder / ("progress.owner.aside-" + gone));
  save_and_close(*writer(file, "level", 1, {"NO_LOCKS"}, quick));
  EXPECT_THAT(files_in(folder),
              testing::UnorderedElementsAre("progress", "progress.lock", "progress.owner.aside-",
                                            "progress.owner.aside-0", "progress.owner.aside-x",
                                            "progress.owner.aside-" + gone));
  EXPECT_EQ(folder.read("progress.owner.aside-x"), theirs);
}

}  // namespace
}  // namespace tests
