#include "platform/store/file_store.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sstream>

#include "platform/store/store_text.h"
#include "store/writer.h"
#include "support/child_process.h"
#include "support/listeners.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using platform::FileStore;
using platform::store_text::longest;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Matcher;

std::vector<std::string> files_in(const ScratchFolder& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder / "")) {
    names.push_back(entry.path().filename());
  }
  std::ranges::sort(names);
  return names;
}

// For writers that wait once for a stalled game's lock.
constexpr Timing quick{.lock_patience_ms = 100, .settling_ms = 1000};

struct FileStoreTest : testing::Test {
  ScratchFolder folder;
  fs::path file = folder / "progress";
  WarningLog log;
};

TEST_F(FileStoreTest, WhatWasFlushedOutlivesTheStore) {
  file = folder / "share/keysneak/progress";
  {
    FileStore store(file, log);
    store.set_bool("on", true);
    store.set_bool("off", false);
    store.set_int("number", -7);
    store.flush();
    store.set_int("unflushed", 1);
    EXPECT_EQ(folder.read("share/keysneak/progress"), "on=true\noff=false\nnumber=-7\n");
  }

  const FileStore reopened(file, log);
  EXPECT_TRUE(reopened.get_bool("on"));
  EXPECT_FALSE(reopened.get_bool("off"));
  EXPECT_EQ(reopened.get_int("number"), -7);
  EXPECT_EQ(reopened.get_int("unflushed"), 0);
  EXPECT_THAT(log.warnings, IsEmpty());
}

TEST_F(FileStoreTest, ReplacesTheFileWholeAndOnlyAfterAChange) {
  folder.write("progress", "level=3\nother=1\n");
  fs::create_hard_link(file, folder / "original");
  FileStore store(file, log);
  store.set_int("level", 3);
  store.flush();
  EXPECT_TRUE(fs::equivalent(file, folder / "original"));

  store.set_int("level", 4);
  store.flush();
  EXPECT_EQ(folder.read("progress"), "level=4\nother=1\n");
  EXPECT_EQ(folder.read("original"), "level=3\nother=1\n") << "written in place";

  fs::remove(file);
  store.flush();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileStoreTest, ADamagedFileGivesItsReadableLinesAndIsKept) {
  const struct {
    const char* damage;
    std::string text;
    int level;
  } cases[] = {
      {"garbage", "\xff\0\x01=\x02\nlevel=3\n"s, 3},
      {"emptied", "", 0},
      {"cut short in a key", "level=3\nnex", 3},
      {"cut short before a value", "level=3\nnext=", 3},
      {"not a number", "next=4x\nlevel=3\n", 3},
      {"a sign too many", "next=+-4\nlevel=3\n", 3},
      {"out of range", "next=99999999999\nlevel=3\n", 3},
      {"huge", "level=3\n" + std::string(200'000, 'x'), 3},
      {"a byte longer than is read", "level=3\n" + std::string(longest - 8, ' ') + "\n", 3},
  };
  for (const auto& [damage, text, level] : cases) {
    SCOPED_TRACE(damage);
    log.warnings.clear();
    fs::remove(folder / "progress.damaged");
    folder.write("progress", text);
    {
      FileStore store(file, log);
      EXPECT_EQ(store.get_int("level"), level);
      EXPECT_EQ(store.get_int("next"), 0);
      EXPECT_TRUE(folder.read("progress") == text) << "a crash now would lose the readable lines";

      store.set_int("next", 4);
      store.flush();
      EXPECT_TRUE(folder.read("progress.damaged") == text);
    }
    const FileStore reopened(file, log);
    EXPECT_EQ(reopened.get_int("level"), level);
    EXPECT_EQ(reopened.get_int("next"), 4);
    EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("progress.damaged")));
  }
}

TEST_F(FileStoreTest, AnEarlierDamagedFileIsKept) {
  for (const char* text : {"level=3x\n", "level=4\nnext=\n", "level=5\n"}) {
    folder.write("progress", text);
    FileStore store(file, log);
    store.set_bool("seen", true);
    store.flush();
  }
  EXPECT_EQ(folder.read("progress.damaged"), "level=3x\n");
  EXPECT_EQ(folder.read("progress.damaged.2"), "level=4\nnext=\n");
  EXPECT_FALSE(fs::exists(folder / "progress.damaged.3"));
  EXPECT_THAT(log.warnings,
              ElementsAre(EndsWith("progress.damaged"), EndsWith("progress.damaged.2")));
}

TEST_F(FileStoreTest, AFailedWriteIsReportedOnceAndLosesNothing) {
  folder.write("progress", "level=3\n");
  FileStore store(file, log);
  // A folder in the store's place stops even root, as permissions would not.
  fs::remove(file);
  fs::create_directory(file);
  for (const int level : {4, 5}) {
    store.set_int("level", level);
    store.flush();
    EXPECT_EQ(store.get_int("level"), level);
  }
  EXPECT_THAT(log.warnings, ElementsAre(HasSubstr(file.string())));
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock")) << "a draft was left";

  fs::remove(file);
  store.flush();
  EXPECT_EQ(folder.read("progress"), "level=5\n");
}

TEST_F(FileStoreTest, TheStoreIsReplacedWhereALinkLeadsAndKeepsItsMode) {
  fs::create_directory(folder / "real");
  fs::create_symlink("real/progress", file);
  // Where the draft once went, through the link and into someone else's file.
  folder.write("other", "theirs\n");
  fs::create_symlink("other", folder / "progress.new");

  const mode_t umask_before = umask(027);
  const struct {
    std::optional<fs::perms> mode;  // none for a new store
    fs::perms kept;
  } cases[] = {{{}, fs::perms(0640)},
               {fs::perms(0600), fs::perms(0600)},
               {fs::perms(0664), fs::perms(0664)}};
  for (const auto& [mode, kept] : cases) {
    SCOPED_TRACE(static_cast<int>(kept));
    if (mode) fs::permissions(folder / "real/progress", *mode);
    FileStore store(file, log);
    store.set_int("level", store.get_int("level") + 1);
    store.flush();
    EXPECT_EQ(fs::status(file).permissions(), kept);
  }
  umask(umask_before);

  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(folder.read("real/progress"), "level=3\n");
  EXPECT_EQ(folder.read("other"), "theirs\n");
  EXPECT_THAT(log.warnings, IsEmpty());
}

TEST_F(FileStoreTest, StoresOnOneFileKeepTheHigherValueAndTakeInTheOthers) {
  const struct {
    const char* name;
    std::function<void(const ScratchFolder&)> spoil_lock;
    std::string trouble;  // none if the lock is usable
  } rows[] = {
      {"lock usable", [](const ScratchFolder&) {}, ""},
      {"lock a folder",
       [](const ScratchFolder& here) { fs::create_directory(here / "progress.lock"); },
       "progress.lock (a folder)"},
      {"lock a dangling link",
       [](const ScratchFolder& here) { fs::create_symlink("gone/lock", here / "progress.lock"); },
       "progress.lock (a link)"},
      {"lock a link to someone's file",
       [](const ScratchFolder& here) {
         here.write("theirs", "theirs\n");
         fs::create_symlink("theirs", here / "progress.lock");
       },
       "progress.lock (a link)"},
      {"lock a pipe",
       [](const ScratchFolder& here) { mkfifo((here / "progress.lock").c_str(), 0600); },
       "progress.lock (not a plain file)"},
  };
  for (const auto& [name, spoil_lock, trouble] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    spoil_lock(here);
    WarningLog warnings;
    here.write("progress", "level=5\ncurrent=99\nseen=false\n");
    FileStore first(here / "progress", warnings);
    FileStore second(here / "progress", warnings);

    first.set_int("level", 6);
    first.set_int("current", 6);  // lower, but only this one changed it
    first.flush();
    second.set_int("level", 4);
    second.set_bool("seen", true);
    second.set_int("new", 1);
    second.flush();
    EXPECT_EQ(here.read("progress"), "level=6\ncurrent=6\nseen=true\nnew=1\n");
    EXPECT_EQ(second.get_int("level"), 6);
    EXPECT_EQ(second.get_int("current"), 6);

    first.set_int("level", 7);
    first.flush();
    EXPECT_EQ(here.read("progress"), "level=7\ncurrent=6\nseen=true\nnew=1\n");
    EXPECT_TRUE(first.get_bool("seen"));
    EXPECT_EQ(first.get_int("new"), 1);

    EXPECT_FALSE(fs::exists(here / "gone"));
    if (fs::exists(here / "theirs")) {
      EXPECT_EQ(here.read("theirs"), "theirs\n");
    }
    if (trouble.empty()) {
      EXPECT_THAT(warnings.warnings, IsEmpty());
    } else {
      EXPECT_THAT(warnings.warnings, ElementsAre(HasSubstr(trouble), HasSubstr(trouble)));
    }
  }
}

TEST_F(FileStoreTest, FourWritersAtOnceLoseNoneOfEachOthersSaves) {
  constexpr int writes = 100;
  const struct {
    const char* name;
    bool lock_a_folder;
    std::vector<std::string> troubles;
  } rows[] = {
      {"lock usable", false, {}},
      {"lock a folder", true, {}},
      {"no locks at all", false, {"NO_LOCKS"}},
  };
  for (const auto& [name, lock_a_folder, troubles] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    if (lock_a_folder) fs::create_directory(here / "progress.lock");
    // Each counts a key of its own; a write on a stale reading would set the others back.
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (const char* key : {"one", "two", "three", "four"}) {
      writers.push_back(writer(here / "progress", key, writes, troubles));
    }
    for (const auto& child : writers) child->say("go");
    for (const auto& child : writers) finish(*child);

    const FileStore after(here / "progress", log);
    for (const char* key : {"one", "two", "three", "four"})
      EXPECT_EQ(after.get_int(key), writes) << key;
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

    // Without waiting, which would leave a thread here blocked in flock for the next row's forks.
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

TEST_F(FileStoreTest, ASaveThatCannotSettleSaysSoOnceAndIsTriedAgainWhenTheGameCloses) {
  // Without a lock, and another game saves before each swap: the second and third saves give up.
  const auto busy = writer(file, "level", 3, {"NO_LOCKS", "BUSY"}, Timing{100, 100});
  busy->say("go");
  EXPECT_THAT(warnings_until(*busy, "saved"), ElementsAre(HasSubstr("kept replacing")));
  busy->kill(SIGUSR1);
  busy->say("close");
  EXPECT_EQ(busy->wait(), 0);

  EXPECT_EQ(FileStore(file, log).get_int("level"), 3);
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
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
                                      "progress.damaged",
                                      "progress.new",
                                      "progress.new-1-0BADCAFE",
                                      "progress.new-1-0badcafe1",
                                      "progress.new-x-0badcafe",
                                      draft_of(gone.pid(), "0badcafe") + "-folder",
                                      draft_of(gone.pid(), "0badcafe") + "-link",
                                      "progress",
                                      "progress.lock"};
  for (const std::string& name : std::span(staying).subspan(3, 6)) folder.write(name, "theirs=1\n");
  fs::create_directory(folder / staying[9]);
  fs::create_symlink("progress.damaged", folder / staying[10]);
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

TEST_F(FileStoreTest, AfterAHundredDamagedCopiesTheOldestMakesWay) {
  const auto now = fs::file_time_type::clock::now();
  for (int copy = 1; copy <= 100; ++copy) {
    const std::string name =
        copy == 1 ? "progress.damaged" : "progress.damaged." + std::to_string(copy);
    folder.write(name, "old " + std::to_string(copy));
    fs::last_write_time(folder / name, now - std::chrono::hours(copy == 37 ? 1000 : copy));
  }
  for (const char* text : {"level=3\nlevel?\n", "level=4\nlevel?\n"}) {
    folder.write("progress", text);
    FileStore store(file, log);
    store.set_int("level", store.get_int("level") + 1);
    store.flush();
  }
  EXPECT_EQ(folder.read("progress"), "level=5\n");
  EXPECT_EQ(folder.read("progress.damaged.37"), "level=3\nlevel?\n");
  EXPECT_EQ(folder.read("progress.damaged.100"), "level=4\nlevel?\n") << "the next oldest";
  EXPECT_EQ(folder.read("progress.damaged.36"), "old 36");
  EXPECT_THAT(log.warnings,
              ElementsAre(EndsWith("progress.damaged.37 in place of the oldest copy"),
                          EndsWith("progress.damaged.100 in place of the oldest copy")));
  EXPECT_EQ(files_in(folder).size(), 102u) << "a draft was left";
}

TEST_F(FileStoreTest, HandEditedLinesAreReadAsTheyMean) {
  const struct {
    const char* edit;
    std::string text;
    int level;
    bool seen;
  } cases[] = {
      {"blanks", " level = 3 \n\tseen\t=\ttrue\t\n  \n", 3, true},
      {"a leading +", "level=+3\n", 3, false},
      {"a key twice: the higher", "level=5\nseen=true\nlevel=2\nseen=false\n", 5, true},
      {"line ends of another system", "level=3\r\nseen=true\r\n", 3, true},
      {"blanks up to the most that is read", "level=3\n" + std::string(longest - 9, ' ') + "\n", 3,
       false},
  };
  for (const auto& [edit, text, level, seen] : cases) {
    SCOPED_TRACE(edit);
    folder.write("progress", text);
    const FileStore store(file, log);
    EXPECT_EQ(store.get_int("level"), level);
    EXPECT_EQ(store.get_bool("seen"), seen);
  }
  EXPECT_THAT(log.warnings, IsEmpty());
  EXPECT_FALSE(fs::exists(folder / "progress.damaged"));
}

TEST_F(FileStoreTest, WhatCannotBeReadIsLeftAloneWithNoLockBesideIt) {
  fs::create_directory(folder / "folder");
  mkfifo((folder / "pipe").c_str(), 0600);
  for (const char* name : {"folder", "pipe"}) {
    SCOPED_TRACE(name);
    log.warnings.clear();
    FileStore store(folder / name, log);
    store.set_int("level", 1);
    store.flush();
    EXPECT_EQ(store.get_int("level"), 1);
    EXPECT_THAT(log.warnings, ElementsAre(HasSubstr((folder / name).string())));
  }
  EXPECT_THAT(files_in(folder), ElementsAre("folder", "pipe"));
}

TEST_F(FileStoreTest, WhatAFlushWritesIsReadBackWhole) {
  const auto keys = [](char name, std::size_t bytes) {
    std::string text;
    for (int key = 0; text.size() < bytes; ++key) text += name + std::to_string(key) + "=1\n";
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> saved_meanwhile;  // by another game
  } rows[] = {
      {"a line of 65,535 bytes without its end", std::string(65'533, 'k') + "=1", {}},
      {"two files of 40 KB with keys of their own", keys('a', 40'000), keys('b', 40'000)},
  };
  for (const auto& [name, text, saved_meanwhile] : rows) {
    SCOPED_TRACE(name);
    folder.write("progress", text);
    {
      FileStore store(file, log);
      if (saved_meanwhile) folder.write("progress", *saved_meanwhile);
      store.set_bool("won", true);
      store.flush();
    }
    const std::string written = folder.read("progress");
    const FileStore after(file, log);
    std::istringstream lines(text + "\n" + saved_meanwhile.value_or(""));
    int read = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      EXPECT_EQ(after.get_int(line.substr(0, line.find('='))), 1) << line.substr(0, 20);
      ++read;
    }
    EXPECT_EQ(std::ranges::count(written, '\n'), read + 1);
    EXPECT_TRUE(after.get_bool("won"));
  }
  EXPECT_THAT(log.warnings, IsEmpty());
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

TEST_F(FileStoreTest, ProgressTooLongToBeReadBackIsNotWritten) {
  folder.write("progress", "level=1\n");
  FileStore store(file, log);
  const int keys = static_cast<int>(longest / 10);
  for (int key = 0; key < keys; ++key) store.set_int("key" + std::to_string(key), 1);
  store.flush();
  EXPECT_EQ(folder.read("progress"), "level=1\n");
  EXPECT_EQ(store.get_int("key" + std::to_string(keys - 1)), 1);
  EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("longer than 1024 KiB")));
}

TEST_F(FileStoreTest, AFolderClearedWhileTheGameRunsIsMadeAgainAtTheNextSave) {
  file = folder / "keysneak/progress";
  FileStore store(file, log);
  store.set_int("level", 1);
  store.flush();
  fs::remove_all(folder / "keysneak");
  store.set_int("level", 2);
  store.flush();
  EXPECT_EQ(folder.read("keysneak/progress"), "level=2\n");
  EXPECT_THAT(log.warnings, IsEmpty());
}

TEST_F(FileStoreTest, AStoreThatBecomesALinkIsSavedWhereTheLinkLeads) {
  const fs::path real = folder / "real/progress";
  const struct {
    const char* when;
    std::function<void()> save;
  } rows[] = {
      {"between two saves",
       [&] {
         FileStore store(file, log);
         fs::remove(file);
         fs::create_symlink("real/progress", file);
         store.set_int("level", 1);
         store.flush();
       }},
      {"during a save",
       [&] { log.warnings = save_and_close(*writer(file, "level", 1, {"LINK=real/progress"})); }},
  };
  for (const auto& [when, save] : rows) {
    SCOPED_TRACE(when);
    log.warnings.clear();
    fs::remove_all(folder / "real");
    fs::remove(file);
    fs::create_directory(folder / "real");
    folder.write("progress", "level=0\n");
    folder.write("real/progress", "other=5\n");
    save();
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(folder.read("real/progress"), "level=1\nother=5\n");
    EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("now leads to " + real.string())));
    EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock", "real"));
  }
}

TEST_F(FileStoreTest, FourWritersLoseNothingWhereRenameTakesNoFlags) {
  constexpr int writes = 50;
  const struct {
    const char* name;
    bool file_there;
    std::vector<std::string> troubles;
  } rows[] = {
      {"a new file", false, {"NO_SWAP"}},
      {"a new file, no locks", false, {"NO_SWAP", "NO_LOCKS"}},
      {"a new file, no locks, no hard links", false, {"NO_SWAP", "NO_LOCKS", "NO_LINKS"}},
      {"a file there, no locks", true, {"NO_SWAP", "NO_LOCKS"}},
  };
  for (const auto& [name, file_there, troubles] : rows) {
    SCOPED_TRACE(name);
    const ScratchFolder here;
    if (file_there) here.write("progress", "level=1\n");
    // A game that waits may wait for another's whole run of saves, which on a loaded machine can
    // take longer than the game's patience; without a lock or a swap, saves are not safe.
    constexpr Timing patient{.lock_patience_ms = 5000, .settling_ms = 1000};
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (const char* key : {"one", "two", "three", "four"}) {
      writers.push_back(writer(here / "progress", key, writes, troubles, patient));
    }
    for (const auto& child : writers) child->say("go");
    for (const auto& child : writers) {
      EXPECT_THAT(finish(*child), testing::Each(HasSubstr("no locks on its file system")));
    }

    const FileStore after(here / "progress", log);
    for (const char* key : {"one", "two", "three", "four"})
      EXPECT_EQ(after.get_int(key), writes) << key;
    EXPECT_EQ(after.get_int("level"), file_there ? 1 : 0);
    EXPECT_THAT(files_in(here), ElementsAre("progress", "progress.lock"));
  }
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
  std::vector<Matcher<std::string>> lines;
  for (const std::string& line : said) lines.push_back(HasSubstr(line));
  for (int other = 0; other < others; ++other) {
    for (const std::string& warning : finish(*writers[other])) warnings[other].push_back(warning);
    EXPECT_THAT(warnings[other], ElementsAreArray(lines)) << keys[other];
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

}  // namespace
}  // namespace tests
