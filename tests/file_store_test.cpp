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

#include "store/writer.h"
#include "support/child_process.h"
#include "support/listeners.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::FileStore;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

std::vector<std::string> files_in(const ScratchFolder& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder / "")) {
    names.push_back(entry.path().filename());
  }
  std::ranges::sort(names);
  return names;
}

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
  // It has read the file and written its draft, and stalls before the swap.
  const auto killed = writer(file, "killed", 1, {"NO_LOCKS", "STALL", "KILL"});
  killed->say("go");
  ASSERT_TRUE(killed->wait_until_stopped());
  save_and_close(*writer(file, "level", 9, {"NO_LOCKS"}));
  killed->kill(SIGCONT);
  EXPECT_EQ(killed->wait(), -SIGKILL);

  save_and_close(*writer(file, "next", 1, {"NO_LOCKS"}));
  const FileStore after(file, log);
  EXPECT_EQ(after.get_int("level"), 9) << "the other's save, which the swap displaced";
  EXPECT_EQ(after.get_int("killed"), 1) << "what the killed writer meant to save";
  EXPECT_EQ(after.get_int("next"), 1);
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

TEST_F(FileStoreTest, WithoutALockAValueThatADraftLowersForAMomentIsNotTakenIn) {
  // Another game holds the lock too long, so the game here saves without it too.
  fs::create_directory(folder / "progress.lock");
  ChildProcess holder([this](const ChildProcess& parent) {
    flock(open((folder / "").c_str(), O_RDONLY | O_DIRECTORY), LOCK_EX);
    parent.say("holding");
    parent.hear();
    return 0;
  });
  EXPECT_EQ(holder.hear(), "holding");
  folder.write("progress", "level=1\n");
  // It has read level 1 and stalls before its swap, while another game saves level 5.
  const auto stale = writer(file, "stale", 1, {"NO_LOCKS", "STALL", "PAUSE"});
  stale->say("go");
  ASSERT_TRUE(stale->wait_until_stopped());
  save_and_close(*writer(file, "level", 5, {"NO_LOCKS"}));

  FileStore game(file, log);
  // Now its draft stands in the file for a moment, with level 1.
  stale->kill(SIGCONT);
  ASSERT_TRUE(stale->wait_until_stopped());
  game.set_int("own", 1);
  game.flush();
  EXPECT_EQ(game.get_int("level"), 5);

  stale->kill(SIGCONT);
  finish(*stale);
  EXPECT_EQ(folder.read("progress"), "level=5\nstale=1\nown=1\n");
  holder.say("done");
}

TEST_F(FileStoreTest, ASaveThatCannotSettleSaysSoOnceAndIsTriedAgainWhenTheGameCloses) {
  // Without a lock, and another game saves before each swap: the second and third saves give up.
  const auto busy = writer(file, "level", 3, {"NO_LOCKS", "BUSY"});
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

}  // namespace
}  // namespace tests
