// Several games that share one progress file, each in a process of its own, and the rare troubles
// of file systems, made to happen every time.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <span>
#include <string_view>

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

// Another game, which holds the store's lock file from "hold" to "free".
std::unique_ptr<ChildProcess> lock_holder(const fs::path& store) {
  return std::make_unique<ChildProcess>([lock = fs::path(store) += ".lock"](ChildProcess& parent) {
    const int handle = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    for (std::string line; !(line = parent.hear()).empty();) {
      flock(handle, line == "hold" ? LOCK_EX : LOCK_UN);
      parent.say(line);
    }
    return 0;
  });
}

void tell(const ChildProcess& other, const std::string& line) {
  other.say(line);
  EXPECT_EQ(other.hear(), line);
}

struct FourWriters {
  const char* name;
  std::vector<std::string> troubles;
  std::vector<std::string> said;  // by each
  bool lock_a_folder = false;
  bool file_there = false;
};

void PrintTo(const FourWriters& row, std::ostream* out) {
  *out << row.name;
}

struct FourWritersTest : FileStoreTest, testing::WithParamInterface<FourWriters> {};

TEST_P(FourWritersTest, LoseNoneOfEachOthersSaves) {
  constexpr int writes = 100;
  const auto& [name, troubles, said, lock_a_folder, file_there] = GetParam();
  if (lock_a_folder) fs::create_directory(folder / "progress.lock");
  if (file_there) folder.write("progress", "level=1\n");
  // A game that waits may wait for another's whole run of saves, which on a loaded machine can
  // take longer than the game's patience; where files cannot be swapped, saves without the lock
  // are not safe.
  constexpr Timing patient{.lock_patience_ms = 5000, .settling_ms = 1000};
  const std::vector<std::string> keys = {"one", "two", "three", "four"};
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (const std::string& key : keys) {
    writers.push_back(start_writer(file, key, writes, troubles, patient));
  }
  std::vector<std::vector<std::string>> warnings;
  for (const auto& child : writers) warnings.push_back(ready(*child));
  // Each counts a key of its own; a write on a stale reading would set the others back.
  for (const auto& child : writers) child->say("go");
  for (std::size_t game = 0; game < keys.size(); ++game) {
    for (const std::string& warning : finish(*writers[game])) warnings[game].push_back(warning);
    EXPECT_THAT(warnings[game], ElementsAreArray(saying(said))) << keys[game];
  }

  const FileStore after(file, log);
  for (const std::string& key : keys) EXPECT_EQ(after.get_int(key), writes) << key;
  EXPECT_EQ(after.get_int("level"), file_there ? 1 : 0);
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

INSTANTIATE_TEST_SUITE_P(
    , FourWritersTest,
    testing::Values(
        FourWriters{"LockUsable", {}, {}},
        FourWriters{"LockAFolder", {}, {"progress.lock (a folder)"}, true},
        FourWriters{"NoLocks", {"NO_LOCKS"}, {"no locks on its"}},
        // Rename takes no flags, as on network shares and in encrypted folders.
        FourWriters{"NoSwap", {"NO_SWAP"}, {}},
        FourWriters{"NoSwapNoLocks", {"NO_SWAP", "NO_LOCKS"}, {"no locks on its"}},
        FourWriters{
            "NoSwapNoLocksNoLinks", {"NO_SWAP", "NO_LOCKS", "NO_LINKS"}, {"no locks on its"}},
        FourWriters{
            "NoSwapNoLocksFileThere", {"NO_SWAP", "NO_LOCKS"}, {"no locks on its"}, false, true}),
    [](const testing::TestParamInfo<FourWriters>& row) { return row.param.name; });

TEST_F(FileStoreTest, EachWordOfAFileSystemForALackingCallIsTakenAsSuch) {
  // The first save places a new file, the second swaps; without locks, an owner file is placed
  // and a killed game's draft is taken in unlocked.
  ChildProcess gone([](const ChildProcess&) { return 0; });
  gone.wait();
  const std::string left = "progress.new-" + std::to_string(gone.pid()) + "-0badcafe";
  const std::vector<std::string> rows[] = {
      {"NO_LOCKS=EINVAL"},
      {"NO_LOCKS=EOPNOTSUPP"},
      {"NO_LOCKS=ENOSYS"},
      {"NO_SWAP=ENOSYS", "NO_LOCKS"},
      {"NO_SWAP=EOPNOTSUPP", "NO_LOCKS"},
      {"NO_SWAP", "NO_LOCKS", "NO_LINKS=EOPNOTSUPP"},
      {"NO_SWAP", "NO_LOCKS", "NO_LINKS=ENOSYS"},
  };
  for (const std::vector<std::string>& troubles : rows) {
    SCOPED_TRACE(testing::PrintToString(troubles));
    const ScratchFolder here;
    here.write(left, "left=1\n");
    const auto game = start_writer(here / "progress", "own", 2, troubles);
    std::vector<std::string> said = ready(*game);
    for (const std::string& warning : save_and_close(*game)) said.push_back(warning);
    EXPECT_THAT(said, ElementsAre(HasSubstr("no locks on its")));
    EXPECT_EQ(here.read("progress"), "left=1\nown=2\n");
    EXPECT_THAT(files_in(here), ElementsAre("progress", "progress.lock"));
  }
}

TEST_F(FileStoreTest, WhatAWriterKilledRightAfterItsSwapDisplacedIsKept) {
  folder.write("progress", "level=1\n");
  // It has read the file and written its draft, and stalls before the swap, holding the lock.
  const auto killed = writer(file, "killed", 1, {"NO_LOCKS", "STALL", "KILL"});
  killed->say("go");
  ASSERT_TRUE(killed->wait_until_stopped());
  save_and_close(*writer(file, "level", 9, {"NO_LOCKS"}, quick));
  killed->kill(SIGCONT);
  EXPECT_EQ(killed->wait(), -SIGKILL);

  // The lock that it left names a process that has ended.
  save_and_close(*writer(file, "next", 1, {"NO_LOCKS"}, quick));
  const FileStore after(file, log);
  EXPECT_EQ(after.get_int("level"), 9) << "the other's save, which the swap displaced";
  EXPECT_EQ(after.get_int("killed"), 1) << "what the killed writer meant to save";
  EXPECT_EQ(after.get_int("next"), 1);
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

TEST_F(FileStoreTest, WithoutALockAValueThatADraftLowersForAMomentIsNotTakenIn) {
  // Another game holds the lock too long, so the game here saves without it too. Where the others
  // hold the lock file, the folder would not keep them out.
  for (const bool lock_a_folder : {true, false}) {
    SCOPED_TRACE(lock_a_folder ? "the folder held" : "the lock file held");
    const ScratchFolder here;
    const fs::path store = here / "progress";
    if (lock_a_folder) fs::create_directory(here / "progress.lock");
    ChildProcess holder([&](const ChildProcess& parent) {
      const int held = lock_a_folder
                           ? open((here / "").c_str(), O_RDONLY | O_DIRECTORY)
                           : open((here / "progress.lock").c_str(), O_RDWR | O_CREAT, 0600);
      flock(held, LOCK_EX);
      parent.say("holding");
      parent.hear();
      return 0;
    });
    EXPECT_EQ(holder.hear(), "holding");
    here.write("progress", "level=1\n");
    // It has read level 1 and stalls before its swap, while another game saves level 5.
    const auto stale = writer(store, "stale", 1, {"NO_LOCKS", "STALL", "PAUSE"}, quick);
    stale->say("go");
    ASSERT_TRUE(stale->wait_until_stopped());
    save_and_close(*writer(store, "level", 5, {"NO_LOCKS"}, quick));

    // It does not wait for a lock that it will not get.
    FileStore game(store, log, {.lock_patience = 0ms});
    // Now its draft stands in the file for a moment, with level 1.
    stale->kill(SIGCONT);
    ASSERT_TRUE(stale->wait_until_stopped());
    game.set_int("own", 1);
    game.flush();
    EXPECT_EQ(game.get_int("level"), 5);

    stale->kill(SIGCONT);
    finish(*stale);
    EXPECT_EQ(here.read("progress"), "level=5\nstale=1\nown=1\n");
    holder.say("done");
  }
}

TEST_F(FileStoreTest, ASaveThatOthersKeepReplacingGivesUpOnlyAfterAFewTimesAndItsSettlingTime) {
  const struct {
    const char* name;
    int replacements;  // by another game, before this one's swaps
    Timing timing;
    std::vector<std::string> said;
  } rows[] = {
      // The second and third saves give up, say so once, and are tried again when the game closes.
      {"replaced at every save", 1'000'000, {100, 100}, {"kept replacing"}},
      // As a game that was stopped for a while would be, once.
      {"replaced a few times", 3, {100, 0}, {}},
      // More than five times gives up, once the settling time is over too.
      {"replaced five times", 5, {100, 0}, {}},
      {"replaced six times", 6, {100, 0}, {"kept replacing", "works again"}},
  };
  for (const auto& [name, replacements, timing, said] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    const auto busy = writer(here / "progress", "level", 3,
                             {"NO_LOCKS", "BUSY=" + std::to_string(replacements)}, timing);
    busy->say("go");
    EXPECT_THAT(warnings_until(*busy, "saved"), ElementsAreArray(saying(said)));
    busy->kill(SIGUSR1);
    busy->say("close");
    EXPECT_EQ(busy->wait(), 0);

    EXPECT_EQ(FileStore(here / "progress", log).get_int("level"), 3);
    EXPECT_THAT(files_in(here), ElementsAre("progress", "progress.lock"));
  }
}

TEST_F(FileStoreTest, WhatTheLastSwapOfAGameThatClosesUnsettledDisplacedIsTakenInByTheNext) {
  folder.write("progress", "level=0\n");
  const auto busy = writer(file, "level", 1, {"NO_LOCKS", "BUSY=1000000"},
                           Timing{.lock_patience_ms = 100, .settling_ms = 0});
  busy->say("go");
  EXPECT_THAT(warnings_until(*busy, "saved"), ElementsAre(HasSubstr("kept replacing")));
  busy->say("close");  // its last save gives up too
  EXPECT_EQ(busy->wait(), 0);
  const std::string landed = folder.read("progress");
  const int busy_landed = std::stoi(landed.substr(landed.find("busy=") + 5));
  EXPECT_EQ(files_in(folder).size(), 3u) << "what its last swap displaced is kept";

  const FileStore next(file, log);
  EXPECT_EQ(next.get_int("busy"), busy_landed + 1);
}

TEST_F(FileStoreTest, TheNextGameTakesInTheDraftsOfKilledWritersAndRemovesThemAndNothingElse) {
  const auto draft_of = [](pid_t writer, const char* random) {
    return "progress.new-" + std::to_string(writer) + "-" + random;
  };
  ChildProcess gone([](const ChildProcess&) { return 0; });
  gone.wait();
  // A writer at work locks its drafts, but a new one not yet. One whose process is not to be seen
  // from here, as in another process namespace, only locks it.
  ChildProcess living([&](const ChildProcess& parent) {
    for (const std::string& name :
         {draft_of(getpid(), "0badcafe"), draft_of(gone.pid(), "1badcafe")}) {
      folder.write(name, "theirs=1\n");
      flock(open((folder / name).c_str(), O_RDONLY), LOCK_EX);
    }
    folder.write(draft_of(getpid(), "2badcafe"), "theirs=1\n");
    parent.say(std::to_string(getpid()));
    parent.hear();
    return 0;
  });
  const pid_t writer_at_work = std::stoi(living.hear());
  std::vector<std::string> staying = {draft_of(writer_at_work, "0badcafe"),
                                      draft_of(gone.pid(), "1badcafe"),
                                      draft_of(writer_at_work, "2badcafe"),
                                      "other.new-1-0badcafe",
                                      "progress.old-0badcafe",
                                      "progress.new-0-0badcafe",
                                      "progress.damaged",
                                      "progress.new",
                                      draft_of(gone.pid(), "0BADCAFE"),
                                      "progress.new-1-0badcafe1",
                                      "progress.new-x-0badcafe",
                                      draft_of(gone.pid(), "0badcafe") + "-folder",
                                      draft_of(gone.pid(), "0badcafe") + "-link",
                                      "progress",
                                      "progress.lock"};
  for (const std::string& name : std::span(staying).subspan(3, 8)) folder.write(name, "theirs=1\n");
  fs::create_directory(folder / staying[11]);
  fs::create_symlink("progress.damaged", folder / staying[12]);
  std::ranges::sort(staying);
  folder.write(draft_of(gone.pid(), "0badcafe"), "killed=1\nlevel=9");  // cut short
  folder.write("progress.new-0badcafe", "old=1\n");  // of a game that held the lock all along
  folder.write("progress", "level=5\n");
  const auto killed = writer(file, "swapped", 1, {"KILL"});
  killed->say("go");
  EXPECT_EQ(killed->wait(), -SIGKILL);

  {
    FileStore game(file, log);
    game.set_bool("won", true);
    game.flush();
  }
  EXPECT_EQ(files_in(folder), staying);
  const FileStore after(file, log);
  for (const char* key : {"killed", "old", "swapped"}) EXPECT_EQ(after.get_int(key), 1) << key;
  EXPECT_EQ(after.get_int("level"), 5) << "a line cut short by a kill";
  EXPECT_TRUE(after.get_bool("won"));
  EXPECT_EQ(after.get_int("theirs"), 0);
  EXPECT_THAT(log.warnings, IsEmpty());
  living.say("done");
  EXPECT_EQ(living.wait(), 0);
}

struct Stopped {
  const char* name;
  std::vector<std::string> troubles;
  int others;
  std::vector<std::string> said;  // by each of the others
};

void PrintTo(const Stopped& row, std::ostream* out) {
  *out << row.name;
}

struct StoppedHolderTest : FileStoreTest, testing::WithParamInterface<Stopped> {};

TEST_P(StoppedHolderTest, CostsTheOthersOneWaitAndPutsBackNothing) {
  // The others save without a lock, and on a loaded machine may replace each other's saves for
  // longer than the game's settling time, as the game would then say.
  constexpr Timing patient{.lock_patience_ms = 320, .settling_ms = 10'000};
  constexpr int writes = 100;
  const auto& [name, troubles, others, said] = GetParam();
  folder.write("progress", "level=1\n");
  // It holds the lock, with a draft of what it read before the others saved.
  std::vector<std::string> stalling = troubles;
  stalling.push_back("STALL");
  const auto stopped = writer(file, "stopped", 1, stalling, patient);
  stopped->say("go");
  ASSERT_TRUE(stopped->wait_until_stopped());

  // A wait at each of their saves would take the deadline.
  const std::vector<std::string> keys = {"one", "two", "three"};
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int other = 0; other < others; ++other) {
    writers.push_back(start_writer(file, keys[other], writes, troubles, patient));
  }
  std::vector<std::vector<std::string>> warnings;
  for (const auto& child : writers) warnings.push_back(ready(*child));
  for (const auto& child : writers) child->say("go");
  for (int other = 0; other < others; ++other) {
    for (const std::string& warning : finish(*writers[other])) warnings[other].push_back(warning);
    EXPECT_THAT(warnings[other], ElementsAreArray(saying(said))) << keys[other];
  }

  stopped->kill(SIGCONT);
  EXPECT_THAT(finish(*stopped), testing::Each(HasSubstr("no locks on its file system")))
      << "no claim that others kept replacing its save";
  const FileStore after(file, log);
  for (int other = 0; other < others; ++other) {
    EXPECT_EQ(after.get_int(keys[other]), writes) << keys[other];
  }
  EXPECT_EQ(after.get_int("stopped"), 1);
  EXPECT_EQ(after.get_int("level"), 1);
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

INSTANTIATE_TEST_SUITE_P(
    , StoppedHolderTest,
    testing::Values(Stopped{"LockUsable", {}, 3, {"could not lock"}},
                    Stopped{"NoLocks", {"NO_LOCKS"}, 3, {"no locks on its", "(process "}},
                    // Without a lock, two of the others could undo each other's saves.
                    Stopped{"NoSwapNoLocks",
                            {"NO_SWAP", "NO_LOCKS"},
                            1,
                            {"no locks on its", "(process ", "cannot swap files"}}),
    [](const testing::TestParamInfo<Stopped>& row) { return row.param.name; });

TEST_F(FileStoreTest, ThousandsOfDraftsOfKilledGamesAreTakenInAtOnce) {
  constexpr int drafts = 5000;
  ChildProcess gone([](const ChildProcess&) { return 0; });
  gone.wait();
  for (int draft = 0; draft < drafts; ++draft) {
    char name[64];
    std::snprintf(name, sizeof name, "progress.new-%d-%08x", gone.pid(), draft);
    folder.write(name, "key" + std::to_string(draft) + "=1\n");
  }
  // A cost that grew faster than their number would take the deadline.
  save_and_close(*writer(file, "level", 1));
  const FileStore after(file, log);
  for (int draft = 0; draft < drafts; ++draft) {
    ASSERT_EQ(after.get_int("key" + std::to_string(draft)), 1) << draft;
  }
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

TEST_F(FileStoreTest, AGameWaitsForTheLockAgainOnceAStalledGameHasLetGo) {
  const auto other = lock_holder(file);
  tell(*other, "hold");
  const auto game = start_writer(file, "level", 1, {}, quick);
  EXPECT_THAT(ready(*game), ElementsAre(HasSubstr("within 100 ms")));
  tell(*other, "free");
  game->say("go");
  EXPECT_THAT(warnings_until(*game, "saved"), IsEmpty());
  // It had the lock again, so a game that stalls now is news, and costs a wait.
  tell(*other, "hold");
  game->say("go");
  EXPECT_THAT(warnings_until(*game, "saved"), ElementsAre(HasSubstr("within 100 ms")));
  tell(*other, "free");
  game->say("close");
  EXPECT_EQ(game->wait(), 0);
  EXPECT_EQ(FileStore(file, log).get_int("level"), 2);
}

TEST_F(FileStoreTest, ADraftThatNamesNoProcessIsTakenInOnlyUnderTheLock) {
  // Of a game of before, which held the lock as long as it ran.
  folder.write("progress.new-0badcafe", "old=1\n");
  const auto other = lock_holder(file);
  tell(*other, "hold");
  {
    FileStore game(file, log, {.lock_patience = 0ms});
    EXPECT_EQ(game.get_int("old"), 0);
    game.set_int("own", 1);
    game.flush();
    EXPECT_EQ(folder.read("progress"), "own=1\n");
    tell(*other, "free");
    game.set_int("own", 2);
    game.flush();
  }
  EXPECT_EQ(folder.read("progress"), "own=2\nold=1\n");
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

TEST_F(FileStoreTest, ATroubleAtLaunchThatPassesStopsNoLaterSave) {
  const struct {
    const char* name;
    std::string text;
    std::string trouble;
    std::vector<std::string> said;
    int copies = 0;  // damaged copies beside it
  } rows[] = {
      {"damaged on a file system that is read-only, then writable",
       "Get_Level=5\nbroken\n",
       "READ_ONLY",
       {"is damaged and cannot be kept aside", "keeping it as", "works again"}},
      // The oldest copy cannot make way until then, and no copy may be claimed before.
      {"damaged beside a hundred copies on a file system that is read-only, then writable",
       "Get_Level=5\nbroken\n",
       "READ_ONLY",
       {"is damaged and cannot be kept aside", "keeping it as", "works again"},
       100},
      {"unreadable, then readable", "Get_Level=5\n", "UNREADABLE", {"cannot read", "works again"}},
      // The copy is made byte by byte.
      {"damaged where hard links cannot be made",
       "Get_Level=5\nbroken\n",
       "NO_LINKS",
       {"keeping it as"}},
      {"on a disk that fails reads, then reads",
       "Get_Level=5\n",
       "READ_FAILS",
       {"progress (Input/output error)", "works again"}},
  };
  for (const auto& [name, text, trouble, said, copies] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    here.write("progress", text);
    for (int copy = 1; copy <= copies; ++copy) {
      here.write(copy == 1 ? "progress.damaged" : "progress.damaged." + std::to_string(copy),
                 "old");
    }
    const auto game = start_writer(here / "progress", "won", 1, {trouble});
    std::vector<std::string> warnings = ready(*game);
    game->kill(SIGUSR2);  // it has passed
    for (const std::string& warning : save_and_close(*game)) warnings.push_back(warning);
    EXPECT_THAT(warnings, ElementsAreArray(saying(said)));
    const FileStore after(here / "progress", log);
    EXPECT_EQ(after.get_int("Get_Level"), 5);
    EXPECT_EQ(after.get_int("won"), 1);
  }
}

TEST_F(FileStoreTest, GamesThatMeetOneDamagedFileKeepOneCopyOfIt) {
  const std::string text = "level=3\nbroken\n";
  folder.write("progress", text);
  // It has kept the file, and stops before it mends it.
  const auto stopped = writer(file, "won", 1, {"STALL"});
  stopped->say("go");
  ASSERT_TRUE(stopped->wait_until_stopped());
  FileStore(file, log, {.lock_patience = 0ms}).flush();
  stopped->kill(SIGCONT);
  finish(*stopped);
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.damaged", "progress.lock"));
  EXPECT_EQ(folder.read("progress.damaged"), text);
}

// Once for all the saves that it stops.
TEST_F(FileStoreTest, ASaveThatCannotBeWrittenNamesWhyOnceAndReplacesNothingUntilItCan) {
  const struct {
    const char* trouble;
    const char* why;
  } rows[] = {{"READ_ONLY", "Read-only file system"}, {"FULL", "No space left on device"}};
  for (const auto& [trouble, why] : rows) {
    SCOPED_TRACE(trouble);
    const ScratchFolder here;
    const fs::path store = here / "progress";
    here.write("progress", "level=1\n");
    const auto game = writer(store, "won", 2, {trouble});
    game->say("go");
    EXPECT_THAT(warnings_until(*game, "saved"),
                ElementsAre("cannot write " + store.string() + " (" + why +
                            "); progress will last only until the game is closed"));
    EXPECT_EQ(here.read("progress"), "level=1\n");
    game->kill(SIGUSR2);
    EXPECT_THAT(save_and_close(*game), ElementsAre(HasSubstr("works again")));
    EXPECT_EQ(here.read("progress"), "level=1\nwon=4\n");
    EXPECT_THAT(files_in(here), ElementsAre("progress", "progress.lock"));
  }
}

// In a folder that all players share, which keeps each one's files from the others, the store is
// the last saver's.
TEST_F(FileStoreTest, AStoreThatAnotherPlayerSavedInASharedFolderIsNotReplacedAndSaysWhy) {
  for (const bool can_swap : {true, false}) {
    SCOPED_TRACE(can_swap ? "files swapped" : "files that cannot be swapped");
    const ScratchFolder here;
    const fs::path store = here / "progress";
    here.write("progress", "level=1\n");
    std::vector<std::string> troubles = {"PLAYER"};
    if (!can_swap) troubles.push_back("NO_SWAP");
    const auto game = writer(store, "won", 1, troubles);
    game->say("go");
    EXPECT_THAT(warnings_until(*game, "saved"), IsEmpty());
    constexpr uid_t another_player = 4242;
    ASSERT_EQ(chmod((here / "").c_str(), 01777), 0);
    ASSERT_EQ(chown((here / "").c_str(), another_player, another_player), 0);
    ASSERT_EQ(chown(store.c_str(), another_player, another_player), 0);
    game->say("go");
    EXPECT_THAT(warnings_until(*game, "saved"),
                ElementsAre("cannot write " + store.string() +
                            " (Operation not permitted); progress will last only until the game "
                            "is closed"));
    EXPECT_EQ(here.read("progress"), "level=1\nwon=1\n");
    ASSERT_EQ(chown(store.c_str(), getuid(), getgid()), 0);
    EXPECT_THAT(save_and_close(*game), ElementsAre(HasSubstr("works again")));
    EXPECT_EQ(here.read("progress"), "level=1\nwon=3\n");
    EXPECT_THAT(files_in(here), ElementsAre("progress", "progress.lock"));
  }
}

TEST_F(FileStoreTest, ADraftOfAGameInAnotherProcessNamespaceIsLeftAloneWhileItIsWritten) {
  ChildProcess gone([](const ChildProcess&) { return 0; });
  gone.wait();
  folder.write("progress", "level=1\n");
  // Seen from here, the process that it names is gone.
  const auto stopped = writer(file, "won", 1, {"STALL", "PID=" + std::to_string(gone.pid())});
  stopped->say("go");
  ASSERT_TRUE(stopped->wait_until_stopped());
  {
    FileStore game(file, log, {.lock_patience = 0ms});
    game.set_int("own", 1);
    game.flush();
    EXPECT_EQ(folder.read("progress"), "level=1\nown=1\n");
  }
  stopped->kill(SIGCONT);
  EXPECT_THAT(finish(*stopped), IsEmpty());
  EXPECT_EQ(folder.read("progress"), "level=1\nwon=1\nown=1\n");
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

TEST_F(FileStoreTest, AStoreThatCannotBeReadAtASaveIsLeftAsItIs) {
  folder.write("progress", "level=5\n");
  const auto game = start_writer(file, "won", 1, {"UNREADABLE"});
  EXPECT_THAT(ready(*game), ElementsAre(HasSubstr("cannot read")));
  game->say("go");
  EXPECT_THAT(warnings_until(*game, "saved"), IsEmpty()) << "told once";
  EXPECT_EQ(folder.read("progress"), "level=5\n");
  game->kill(SIGUSR2);
  EXPECT_THAT(save_and_close(*game), ElementsAre(HasSubstr("works again")));
  EXPECT_EQ(folder.read("progress"), "won=2\nlevel=5\n");
}

TEST_F(FileStoreTest, AReadCutShortLowersNothingAndDamagesNothing) {
  const struct {
    const char* name;
    std::vector<std::string> troubles;
  } rows[] = {
      {"in a number", {"CUT=8"}},  // "level=99"
      {"in a number, where files cannot be swapped", {"CUT=8", "NO_SWAP"}},
      {"in a key", {"CUT=11"}},  // "level=999\nk"
      // Each read and each write of the draft too.
      {"by signals, a byte at a time", {"INTERRUPTED"}},
  };
  for (const auto& [name, troubles] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    // Under the lock, and seen cut short at the save.
    here.write("progress", "level=999\nkey=1\n");
    EXPECT_THAT(save_and_close(*writer(here / "progress", "own", 1, troubles)), IsEmpty());
    EXPECT_EQ(here.read("progress"), "level=999\nkey=1\nown=1\n");
    EXPECT_THAT(files_in(here), ElementsAre("progress", "progress.lock"));
  }
}

TEST_F(FileStoreTest, ASwapWhoseDisplacedFileCannotBeReadHasLandedAndLeavesThatToTheNextGame) {
  folder.write("progress", "level=1\n");
  EXPECT_THAT(save_and_close(*writer(file, "own", 1, {"UNREAD_SWAP"})), IsEmpty());
  EXPECT_EQ(folder.read("progress"), "level=1\nown=1\n");
  EXPECT_EQ(files_in(folder).size(), 3) << "what it displaced is kept";

  FileStore next(file, log);
  next.flush();
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
  EXPECT_THAT(log.warnings, IsEmpty());
}

TEST_F(FileStoreTest, AFirstSaveReplacesNoneThatAppearedMeanwhile) {
  const struct {
    const char* name;
    std::vector<std::string> troubles;
  } rows[] = {
      {"by a rename that replaces none", {"APPEAR"}},
      {"by a link, where files cannot be swapped", {"NO_SWAP", "NO_LOCKS", "APPEAR"}},
      // Then only a look at the name can tell.
      {"where files can neither be swapped nor linked",
       {"NO_SWAP", "NO_LOCKS", "NO_LINKS", "APPEAR"}},
  };
  for (const auto& [name, troubles] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    here.write("progress", "level=1\n");
    const auto game = writer(here / "progress", "own", 1, troubles);
    game->say("go");
    warnings_until(*game, "saved");
    // The player removes it, and another game's first save lands just before this one's.
    fs::remove(here / "progress");
    EXPECT_THAT(save_and_close(*game), IsEmpty());
    EXPECT_EQ(here.read("progress"), "level=1\nown=2\nappeared=1\n");
    EXPECT_THAT(files_in(here), ElementsAre("progress", "progress.lock")) << "a draft was left";
  }
}

TEST_F(FileStoreTest, WhereTheLockFileCannotBeUsedTheGameSaysWhatItLocksInstead) {
  const struct {
    const char* name;
    std::vector<std::string> troubles;
    bool lock_a_folder;
    bool through_a_link;  // the store's folder is reached through one
    std::string said;
  } rows[] = {
      // Every game can lock the folder, and one that does keeps out those that lock it too.
      {"a folder", {}, true, false, "progress.lock (a folder); locking its folder instead"},
      {"a folder, without locks", {"NO_LOCKS"}, true, false, "(a folder); locking with "},
      // Never the folder through a link, which may lead elsewhere meanwhile.
      {"a folder, its folder reached through a link",
       {},
       true,
       true,
       "progress.lock (a folder); saving without a lock"},
      // Usable to lock, but no owner file can be made.
      {"without locks, on a file system that is read-only",
       {"NO_LOCKS", "READ_ONLY"},
       false,
       false,
       "progress.lock (no locks on its file system); saving without a lock"},
      // Nor one left that names no game.
      {"without locks, on a full disk",
       {"NO_LOCKS", "OWNER_FULL"},
       false,
       false,
       "progress.lock (no locks on its file system); saving without a lock"},
  };
  for (const auto& [name, troubles, lock_a_folder, through_a_link, said] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    fs::create_directory(here / "real");
    fs::create_directory_symlink("real", here / "link");
    if (lock_a_folder) fs::create_directory(here / "real/progress.lock");
    if (!lock_a_folder) here.write("real/progress.lock", "");
    const fs::path store = here / (through_a_link ? "link" : "real") / "progress";
    const auto game = start_writer(store, "level", 1, troubles, quick);
    EXPECT_THAT(ready(*game), testing::Contains(HasSubstr(said)));
    game->say("close");
    EXPECT_EQ(game->wait(), 0);
    EXPECT_FALSE(fs::exists(here / "real/progress.owner"));
  }
}

// Without a standard input, as where a launcher closed it, the lock may be its first descriptor.
TEST_F(FileStoreTest, AfterItsSavesAGameHoldsNothingOfItsLockEvenWithoutAStandardInput) {
  const struct {
    const char* name;
    const char* lock;  // in place of a lock file, or none
    std::vector<std::string> troubles;
    std::vector<std::string> said;
    bool unreadable = false;  // the store, to its player
  } rows[] = {
      {"the lock file", nullptr, {}, {}},
      // Whose open, when the read before it failed, does not undo.
      {"the lock file, the store unreadable",
       nullptr,
       {"PLAYER"},
       {"progress (Permission denied); progress will be saved once it can be read"},
       true},
      {"its folder", "folder", {}, {"progress.lock (a folder); locking its folder instead"}},
      // Which it opened, and closes before it locks the folder.
      {"its folder, the lock file a pipe",
       "pipe",
       {},
       {"progress.lock (not a plain file); locking its folder instead"}},
      {"an owner file",
       nullptr,
       {"NO_LOCKS"},
       {"progress.lock (no locks on its file system); locking with"}},
  };
  for (const auto& [name, lock, troubles, said, unreadable] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    if (unreadable) {
      here.write("progress", "level=1\n");
      fs::permissions(here / "progress", fs::perms::none);
    }
    const std::string_view in_place = lock ? lock : "";
    if (in_place == "folder") fs::create_directory(here / "progress.lock");
    if (in_place == "pipe") mkfifo((here / "progress.lock").c_str(), 0600);
    std::vector<std::string> without_input = troubles;
    without_input.push_back("NO_STDIN");
    const auto game = start_writer(here / "progress", "level", 2, without_input);
    std::vector<std::string> warnings = ready(*game);
    game->say("go");
    for (const std::string& warning : warnings_until(*game, "saved")) warnings.push_back(warning);
    EXPECT_THAT(warnings, ElementsAreArray(saying(said)));
    const fs::path locked = lock ? here / "" : here / "progress.lock";
    const int handle = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(handle, LOCK_EX | LOCK_NB), 0) << "the game still holds it";
    close(handle);
    // No owner file, nor what a save displaced.
    EXPECT_THAT(files_in(here), ElementsAre("progress", "progress.lock"));
    const std::string folder_name = (here / "").string();
    for (const fs::path& open_one : open_files(std::to_string(game->pid()))) {
      EXPECT_FALSE(open_one.string().starts_with(folder_name)) << "still open: " << open_one;
    }
    game->say("close");
    EXPECT_EQ(game->wait(), 0);
    EXPECT_EQ(FileStore(here / "progress", log).get_int("level"), unreadable ? 1 : 2);
  }
}

}  // namespace
}  // namespace tests
