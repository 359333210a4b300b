/*
 * Drives a key=value text store through real files in a scratch folder: a test writes some bytes,
 * opens a store on them, changes values, flushes, then compares the bytes on disk and the exact
 * list of warnings. Changes reach the file at a flush, which also merges in what another game
 * saved since this store read it. Hard links and fs::equivalent tell whether the file was replaced
 * or left alone, which equal text could not show. Larger tests loop over tables of cases in one
 * shared folder, so the setup at the top of such a loop has to undo what the last case left.
 */
#include "platform/store/file_store.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/store/store_text.h"
#include "store/store_test.h"
#include "support/child_process.h"
#include "support/descriptors.h"
#include "support/file_rights.h"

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

// Nothing here makes share/keysneak, so the flush has to make the folders as well as the file.
TEST_F(FileStoreTest, WhatWasFlushedOutlivesTheStore) {
  file = folder / "share/keysneak/progress";
  // A game that left one open at each save could no longer save after some thousand.
  const std::vector<fs::path> open_before = open_files();
  {
    FileStore store(file, log);
    store.set_bool("on", true);
    store.set_bool("off", false);
    store.set_int("number", -7);
    store.flush();
    // Set after the last flush, so it must be lost: closing a store does not save it, and the
    // reopened one answers 0, as for a key it does not hold.
    store.set_int("unflushed", 1);
    EXPECT_EQ(folder.read("share/keysneak/progress"), "on=true\noff=false\nnumber=-7\n");
  }

  const FileStore reopened(file, log);
  EXPECT_TRUE(reopened.get_bool("on"));
  EXPECT_FALSE(reopened.get_bool("off"));
  EXPECT_EQ(reopened.get_int("number"), -7);
  EXPECT_EQ(reopened.get_int("unflushed"), 0);
  EXPECT_THAT(log.warnings, IsEmpty());
  // The reopened store is still alive here, so the comparison also shows that a store holds no
  // descriptor between calls.
  EXPECT_EQ(open_files(), open_before) << "a file was left open";
}

TEST_F(FileStoreTest, ReplacesTheFileWholeAndOnlyAfterAChange) {
  folder.write("progress", "level=3\nother=1\n");
  // The second name keeps the first file in reach. While both names mean one file, nothing was
  // replaced; after a real change they must part, with the old bytes intact under this name.
  fs::create_hard_link(file, folder / "original");
  FileStore store(file, log);
  store.set_int("level", 3);
  store.flush();
  EXPECT_TRUE(fs::equivalent(file, folder / "original"));

  store.set_int("level", 4);
  store.flush();
  EXPECT_EQ(folder.read("progress"), "level=4\nother=1\n");
  EXPECT_EQ(folder.read("original"), "level=3\nother=1\n") << "written in place";

  // No change is waiting now, so the flush must not bring back a file that was deleted.
  fs::remove(file);
  store.flush();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileStoreTest, ADamagedFileGivesItsReadableLinesAndIsKept) {
  // Here level is what must still be read around the damage, and next must read as 0 throughout.
  // The garbage text needs its s suffix, because a plain literal would end at the zero byte.
  const struct {
    const char* damage;
    std::string text;
    int level;
  } cases[] = {
      {"garbage", "\xff\0\x01=\x02\nlevel=3\n"s, 3},
      {"emptied", "", 0},
      {"not a number", "next=4x\nlevel=3\n", 3},
      {"a sign too many", "next=+-4\nlevel=3\n", 3},
      {"out of range", "next=99999999999\nlevel=3\n", 3},
      {"huge", "level=3\n" + std::string(200'000, 'x') + "\n", 3},
      {"a byte longer than is read", "level=3\n" + std::string(longest - 8, ' ') + "\n", 3},
      // The bound falls after "next=12", which is no value that the file holds. The line before
      // it is whole, so of a key twice the first kind stays.
      {"cut by the bound in a number",
       "level=3\n" + std::string(longest - 27, ' ') + "\nlevel=true\nnext=12345\n", 3},
  };
  for (const auto& [damage, text, level] : cases) {
    SCOPED_TRACE(damage);
    log.warnings.clear();
    // A copy left by the case before would push this one to progress.damaged.2, and the checks
    // below would read the wrong file.
    fs::remove(folder / "progress.damaged");
    folder.write("progress", text);
    {
      FileStore store(file, log);
      EXPECT_EQ(store.get_int("level"), level);
      EXPECT_EQ(store.get_int("next"), 0);
      // Compared with == inside EXPECT_TRUE because a failing EXPECT_EQ would print both texts,
      // which may be huge.
      EXPECT_TRUE(folder.read("progress") == text) << "a crash now would lose the readable lines";

      // As at a launch: with nothing new, the file is mended all the same.
      store.flush();
      EXPECT_EQ(store.held("next"), FileStore::Held::nothing) << "no longer unreadable";
      const std::string mended = level ? "level=3\n" : "";
      EXPECT_EQ(folder.read("progress"), mended);
      EXPECT_TRUE(folder.read("progress.damaged") == text);
      // Mending the emptied file gives the same empty text, so there the store and its copy stay
      // one file under two names. In the other cases the text changes, and the store must be a
      // file apart from the copy.
      EXPECT_EQ(fs::equivalent(file, folder / "progress.damaged"), mended == text)
          << "the copy is the file's own";
      store.set_int("next", 4);
      store.flush();
    }
    const FileStore reopened(file, log);
    EXPECT_EQ(reopened.get_int("level"), level);
    EXPECT_EQ(reopened.get_int("next"), 4);
    // One warning for two stores: the reopened one finds a mended file and has nothing to tell.
    EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("progress.damaged")));
  }
}

// The level line takes 8 bytes and the blanks longest - 8, which fills the bound exactly. The next
// key then lies beyond it and must count as not held, which differs from held but unreadable.
TEST_F(FileStoreTest, WhatLiesPastTheMostThatIsReadIsNotToldAsUnreadable) {
  // The byte past the bound ends a line; after it, one that could not be read.
  folder.write("progress", "level=3\n" + std::string(longest - 8, ' ') + "\nnext=x\n");
  const FileStore store(file, log);
  EXPECT_EQ(store.get_int("level"), 3);
  EXPECT_EQ(store.held("next"), platform::Store::Held::nothing);
}

// The first two texts have a bad line each and the third has none, so two copies are made and no
// third. A value missing before a line end, as in "next=", is damage, while the same text at the
// very end of a file passes as cut short.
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
  // Two failures in a row from one cause must give one warning, and the value must stay readable
  // from memory after each.
  for (const int level : {4, 5}) {
    store.set_int("level", level);
    store.flush();
    EXPECT_EQ(store.get_int("level"), level);
  }
  const std::string said = file.string() + " is a folder; progress will be saved once it is gone";
  EXPECT_THAT(log.warnings, ElementsAre(said));
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock")) << "a draft was left";

  // No value is set before this flush: the change that could not be written is still waiting, so 5
  // is saved as soon as the folder is gone.
  fs::remove(file);
  store.flush();
  EXPECT_EQ(folder.read("progress"), "level=5\n");
  const std::string again = "saving " + file.string() + " works again";
  EXPECT_THAT(log.warnings, ElementsAre(said, again));

  // It passed, so its coming back is news.
  fs::remove(file);
  fs::create_directory(file);
  store.set_int("level", 6);
  store.flush();
  EXPECT_THAT(log.warnings, ElementsAre(said, again, said));
  fs::remove(file);
}

TEST_F(FileStoreTest, AStoreBehindManyLinksIsFollowedAsFarAsTheSystemFollowsThem) {
  fs::create_directory(folder / "real");
  // As many as a name may pass through, one to another.
  fs::create_symlink("link1", file);
  // The store's own name is the first link, the loop makes link1 to link38, and link39 leads to
  // the real file: 1 + 38 + 1 = 40 links in a row.
  for (int link = 1; link < 39; ++link) {
    fs::create_symlink("link" + std::to_string(link + 1), folder / ("link" + std::to_string(link)));
  }
  fs::create_symlink("real/progress", folder / "link39");
  {
    FileStore store(file, log);
    store.set_int("level", 1);
    store.flush();
  }
  EXPECT_EQ(folder.read("real/progress"), "level=1\n");
  EXPECT_TRUE(fs::is_symlink(folder / "link39"));

  // A circle ends there too, and nothing waits for it.
  fs::remove(folder / "link39");
  fs::create_symlink("link1", folder / "link39");
  {
    // There is no flush in this block, so the warning about the circle has to come without one.
    FileStore store(file, log);
    store.set_int("level", 2);
  }
  EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("(Too many levels of symbolic links)")));
}

TEST_F(FileStoreTest, SavesLeaveNoFileOpen) {
  // A game that saves for hours would run out of them.
  const std::vector<fs::path> before = open_files();
  {
    FileStore store(file, log);
    for (const int level : {1, 2, 3}) {  // a first save, then swaps
      store.set_int("level", level);
      store.flush();
    }
  }
  EXPECT_EQ(open_files(), before);
}

TEST_F(FileStoreTest, TheStoreIsReplacedWhereALinkLeadsAndKeepsItsMode) {
  fs::create_directory(folder / "real");
  fs::create_symlink("real/progress", file);
  // Where the draft once went, through the link and into someone else's file.
  folder.write("other", "theirs\n");
  fs::create_symlink("other", folder / "progress.new");

  // With this mask a new file asked for as 0666 comes out as 0640, the first case. The 0664 and
  // 0755 cases would lose bits to it if the replacement file did not get its mode set explicitly.
  // The mask belongs to the whole process, so it is put back after the loop.
  const mode_t umask_before = umask(027);
  const struct {
    std::optional<fs::perms> mode;  // none for a new store
    fs::perms kept;
  } cases[] = {{{}, fs::perms(0640)},
               {fs::perms(0600), fs::perms(0600)},
               {fs::perms(0664), fs::perms(0664)},
               {fs::perms(0755), fs::perms(0755)}};
  for (const auto& [mode, kept] : cases) {
    SCOPED_TRACE(static_cast<int>(kept));
    if (mode) fs::permissions(folder / "real/progress", *mode);
    FileStore store(file, log);
    // Counting up from the value just read shows that each store could read what the last one
    // saved: four cases end at level=4.
    store.set_int("level", store.get_int("level") + 1);
    store.flush();
    EXPECT_EQ(fs::status(file).permissions(), kept);
  }
  umask(umask_before);

  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(folder.read("real/progress"), "level=4\n");
  EXPECT_EQ(folder.read("other"), "theirs\n");
  EXPECT_THAT(log.warnings, IsEmpty());
}

// Both stores read the file before either saves, so the second flush has to merge. The outcome
// must be the same whether or not the lock can be used; a bad lock costs only a warning.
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
    // This store still holds level=5 and current=99. Both games changed level, to 6 and to 4, so
    // the higher 6 stays. Only the first changed current, so its 6 is taken in, although 99 is
    // higher.
    second.set_int("level", 4);
    second.set_bool("seen", true);
    second.set_int("new", 1);
    second.flush();
    EXPECT_EQ(here.read("progress"), "level=6\ncurrent=6\nseen=true\nnew=1\n");
    EXPECT_EQ(second.get_int("level"), 6);
    EXPECT_EQ(second.get_int("current"), 6);

    // Now the other way round: the first store must pick up seen and new, which it never set,
    // while saving its own level.
    first.set_int("level", 7);
    first.flush();
    EXPECT_EQ(here.read("progress"), "level=7\ncurrent=6\nseen=true\nnew=1\n");
    EXPECT_TRUE(first.get_bool("seen"));
    EXPECT_EQ(first.get_int("new"), 1);

    // This would exist if making the lock had followed the dangling link.
    EXPECT_FALSE(fs::exists(here / "gone"));
    if (fs::exists(here / "theirs")) {
      EXPECT_EQ(here.read("theirs"), "theirs\n");
    }
    if (trouble.empty()) {
      EXPECT_THAT(warnings.warnings, IsEmpty());
    } else {
      // Each of the two stores tells of the lock once, though the first one flushes twice.
      EXPECT_THAT(warnings.warnings, ElementsAre(HasSubstr(trouble), HasSubstr(trouble)));
    }
  }
}

TEST_F(FileStoreTest, AfterAHundredDamagedCopiesTheOldestMakesWay) {
  const auto now = fs::file_time_type::clock::now();
  for (int copy = 1; copy <= 100; ++copy) {
    const std::string name =
        copy == 1 ? "progress.damaged" : "progress.damaged." + std::to_string(copy);
    folder.write(name, "old " + std::to_string(copy));
    // Copy 37 is 1000 hours old and the others as many hours as their number. So 37 makes way
    // first, then 100, which shows that age decides and not the number.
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
  // A hundred copies, the store and its lock.
  EXPECT_EQ(files_in(folder).size(), 102u) << "a draft was left";
}

// These texts look odd but are not damage, so they must be read without a warning. Of a key given
// twice the higher value counts, and true is higher than false: level=5 beats the later 2, and
// seen=true the later false. A last line without its end that holds no whole value is passed over.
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
      {"line ends of old editors", "level=3\rseen=true\r", 3, true},
      {"no end to the last line", "seen=true\nlevel=3", 3, true},
      {"cut short in a key", "level=3\nse", 3, false},
      {"cut short before a value", "level=3\nseen=", 3, false},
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

TEST_F(FileStoreTest, ASaveAmongManyKeysChangesOnlyWhatChangedAndKeepsTheirOrder) {
  // More lines than are read at a time.
  const auto many = [](int changed = -1, bool backwards = false) {
    // Gives the lines k0=1 to k299=1. many(7) differs only in k7=9, and many(7, true) has the same
    // values from k299 down to k0.
    std::string text;
    for (int line = 0; line < 300; ++line) {
      const int key = backwards ? 299 - line : line;
      text += "k" + std::to_string(key) + (key == changed ? "=9\n" : "=1\n");
    }
    return text;
  };
  // What this game changed is judged against what it read at the start. Lowering level from 3 to 2
  // is therefore saved when the other game left level at 3. In the last row the names ab, c and a,
  // bc both join to abc, so comparing joined names would miss that the keys differ; the save must
  // hold all four.
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> meanwhile;  // saved by another game once this one has read it
    std::vector<std::pair<std::string, platform::Value>> changes;
    // If this equals what lies on disk just before the flush, the file must not be replaced at
    // all, as when a value is set to 4 and back to 3.
    std::string saved;
  } rows[] = {
      {"the game's keys first",
       "level=3\ncurrent=4\n" + many(),
       {},
       {{"level", 4}, {"current", 5}},
       "level=4\ncurrent=5\n" + many()},
      {"the game's keys last",
       many() + "level=3\ncurrent=4\n",
       {},
       {{"level", 4}, {"current", 5}},
       many() + "level=4\ncurrent=5\n"},
      {"a value set back",
       "level=3\n" + many(),
       {},
       {{"level", 4}, {"level", 3}},
       "level=3\n" + many()},
      {"a key twice, far apart: the higher, where it came first",
       "level=5\n" + many() + "level=2\n",
       {},
       {{"won", true}},
       "level=5\n" + many() + "won=true\n"},
      {"no end to the last line", many() + "level=3", {}, {{"level", 4}}, many() + "level=4\n"},
      {"a key of another kind", "level=true\n" + many(), {}, {{"level", 4}}, "level=4\n" + many()},
      {"another game's change",
       "level=3\n" + many(),
       "level=3\n" + many(7) + "new=1\n",
       {{"level", 4}},
       "level=4\n" + many(7) + "new=1\n"},
      {"a value lowered beside another game's change",
       "level=3\n" + many(),
       "level=3\n" + many(7),
       {{"level", 2}},
       "level=2\n" + many(7)},
      {"another game's change, in another order",
       "level=3\n" + many(),
       many(7, true) + "level=3\n",
       {{"level", 4}},
       "level=4\n" + many(7)},
      {"both changed a key, to other kinds: this game's stays",
       "k=1\n" + many(),
       "k=5\n" + many(),
       {{"k", true}},
       "k=true\n" + many()},
      {"another game's keys that run together as this one's",
       "ab=1\nc=1\n" + many(),
       "a=1\nbc=1\n" + many(),
       {{"won", true}},
       "ab=1\nc=1\n" + many() + "won=true\na=1\nbc=1\n"},
  };
  for (const auto& [name, text, meanwhile, changes, saved] : rows) {
    SCOPED_TRACE(name);
    folder.write("progress", text);
    FileStore store(file, log);
    if (meanwhile) folder.write("progress", *meanwhile);
    fs::remove(folder / "before");
    // Linked after the other game's save, so it marks the file that the flush finds, not the one
    // the store first read.
    fs::create_hard_link(file, folder / "before");
    for (const auto& [key, value] : changes) {
      // The value's type picks the setter, so a row can also change the kind of a key, as from k=1
      // to k=true.
      if (const bool* on = std::get_if<bool>(&value)) {
        store.set_bool(key, *on);
      } else {
        store.set_int(key, std::get<int>(value));
      }
    }
    store.flush();
    EXPECT_EQ(folder.read("progress"), saved);
    EXPECT_EQ(fs::equivalent(file, folder / "before"), saved == meanwhile.value_or(text))
        << "written for nothing, or not written";
  }
  EXPECT_THAT(log.warnings, IsEmpty());
}

// Opening a pipe the ordinary way can wait for its other end, so a store that did so would hang
// here. The game must still run on values in memory, with one warning and no lock file made.
TEST_F(FileStoreTest, WhatCannotBeReadIsLeftAloneWithNoLockBesideIt) {
  fs::create_directory(folder / "folder");
  mkfifo((folder / "pipe").c_str(), 0600);
  const struct {
    fs::path store;
    std::string said;
  } rows[] = {
      {folder / "folder", " is a folder; progress will be saved once it is gone"},
      {folder / "pipe", " is not a plain file; progress will be saved once it is gone"},
      // Where a player sends what is not to be kept.
      {"/dev/null", " cannot be read; progress will not be saved"},
  };
  for (const auto& [store, said] : rows) {
    SCOPED_TRACE(store);
    log.warnings.clear();
    FileStore game(store, log);
    game.set_int("level", 1);
    game.flush();
    EXPECT_EQ(game.get_int("level"), 1);
    EXPECT_THAT(log.warnings, ElementsAre(store.string() + said));
  }
  EXPECT_THAT(files_in(folder), ElementsAre("folder", "pipe"));
  EXPECT_FALSE(fs::exists("/dev/null.lock"));
}

TEST_F(FileStoreTest, WhatAFlushWritesIsReadBackWhole) {
  // Adds short lines until the text has at least the given size. Two different letters give two
  // sets of keys with none in common, so a merge must hold both.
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
      {"a line of nearly 16 MiB", std::string((16 << 20) - 20, 'k') + "=1\n", {}},
      // With "won=true\n", exactly the most that is read.
      {"a line that a save makes the longest", std::string(longest - 12, 'k') + "=1\n", {}},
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
    // The added line end closes a text that lacks one; where it only makes an empty line, the loop
    // skips it. The expected keys come from the input, so a key lost in the save shows up as 0
    // instead of 1.
    std::istringstream lines(text + "\n" + saved_meanwhile.value_or(""));
    int read = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      EXPECT_EQ(after.get_int(line.substr(0, line.find('='))), 1) << line.substr(0, 20);
      ++read;
    }
    // One line for each key put in, plus the one for won: a higher count would mean a line split
    // or written twice.
    EXPECT_EQ(std::ranges::count(written, '\n'), read + 1);
    EXPECT_TRUE(after.get_bool("won"));
  }
  EXPECT_THAT(log.warnings, IsEmpty());
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
}

TEST_F(FileStoreTest, AFileThatHoldsTooMuchElseIsKeptAsDamagedAndTheGamesOwnValuesAreSaved) {
  // A byte short of the bound, so that another key would pass it.
  const std::string text = "level=1\nwon=true\nseen=1\n" + std::string(longest - 28, 'k') + "=1\n";
  folder.write("progress", text);
  {
    // Each way of reading or writing a key makes it the game's own.
    FileStore store(file, log);
    EXPECT_EQ(store.get_int("level"), 1);
    EXPECT_TRUE(store.get_bool("won"));
    EXPECT_EQ(store.held("seen"), FileStore::Held::integer);
    store.set_int("next", 2);
    store.set_bool("shown", true);
    store.flush();
    // The long key was never asked for by name, so it is the one left out. The file shrinks to the
    // five keys used above, and the whole old text lives on in the copy.
    const std::string own = "level=1\nwon=true\nseen=1\nnext=2\nshown=true\n";
    EXPECT_TRUE(folder.read("progress") == own);
    EXPECT_TRUE(folder.read("progress.damaged") == text);

    // The smaller file has room again, so this is an ordinary save: no second copy and no second
    // warning.
    store.set_int("next", 3);
    store.flush();
  }
  EXPECT_TRUE(folder.read("progress") == "level=1\nwon=true\nseen=1\nnext=3\nshown=true\n");
  EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("keeping it as " + file.string() + ".damaged")));
}

TEST_F(FileStoreTest, TheGamesOwnValuesAreSavedWhereTheyReachTheBoundExactly) {
  // Its own text, once "next=2" is added, is as long as a text may be; the other key passes it.
  const std::string own_key(longest - 10, 'k');
  // The first line takes longest - 7 bytes and "next=2\n" takes 7, which makes longest exactly.
  // The 4 bytes of "x=1\n" are what goes too far.
  const std::string text = own_key + "=1\nx=1\n";
  folder.write("progress", text);
  FileStore store(file, log);
  // This read makes the long key the game's own. The key x is never asked for and so is dropped
  // from the saved file.
  EXPECT_EQ(store.get_int(own_key), 1);
  store.set_int("next", 2);
  store.flush();
  EXPECT_TRUE(folder.read("progress") == own_key + "=1\nnext=2\n");
  EXPECT_TRUE(folder.read("progress.damaged") == text);
}

TEST_F(FileStoreTest, AFileThatHoldsTooMuchElseAndCannotBeKeptAsideIsLeftAsItIs) {
  // 8 bytes and longest - 9 more make longest - 1, so the file is read whole, but the 7 bytes of
  // "next=2\n" would take it to longest + 6.
  const std::string text = "level=1\n" + std::string(longest - 12, 'k') + "=1\n";
  folder.write("progress", text);
  // Every name of a copy is taken by a folder that cannot make way.
  for (int copy = 1; copy <= 100; ++copy) {
    const fs::path taken =
        folder / (copy == 1 ? "progress.damaged" : "progress.damaged." + std::to_string(copy));
    fs::create_directory(taken);
    // A file inside keeps the folder from being removed or replaced as an empty one could be.
    folder.write(taken.filename().string() + "/kept", "");
  }
  FileStore store(file, log);
  store.set_int("next", 2);
  store.flush();
  // With no copy possible, dropping the long key would lose it for good, so the save is given up
  // and the new value lives only in memory.
  EXPECT_TRUE(folder.read("progress") == text);
  EXPECT_EQ(store.get_int("next"), 2);
  EXPECT_THAT(log.warnings, ElementsAre("cannot write " + file.string() +
                                        ": it would be longer than 16 MiB, which no game reads "
                                        "back whole; progress will last only until the game is "
                                        "closed"));
}

TEST_F(FileStoreTest, AHandEditWithoutALastLineEndCanRaiseButNotLowerAValue) {
  // As a read cut short in a number would look.
  folder.write("progress", "level=5\n");
  FileStore store(file, log);
  // The store holds 5 when "level=2" appears without a line end. That could be the start of 20 or
  // more, so 5 stays; 9 is already higher and is taken. Lowering from another game's save does
  // work when the line is whole.
  for (const auto& [edit, level] : {std::pair{"level=2", 5}, {"level=9", 9}}) {
    SCOPED_TRACE(edit);
    folder.write("progress", edit);
    // Gives each flush a change of its own to write, 5 and then 9, whatever becomes of level.
    store.set_int("own", level);
    store.flush();
    EXPECT_EQ(store.get_int("level"), level);
    EXPECT_EQ(folder.read("progress"),
              "level=" + std::to_string(level) + "\nown=" + std::to_string(level) + "\n");
  }
  EXPECT_THAT(log.warnings, IsEmpty());
}

// The store made this folder itself at the first save, and must not rely on its still being there
// at the second.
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

TEST_F(FileStoreTest, AFolderThatCannotBeMadeOrReadIsNamedWithWhyUntilSavingWorksAgain) {
  const fs::path home = folder / "home";
  file = home / ".local/share/keysneak/progress";
  const std::string made = "cannot make the folder " + file.parent_path().string();
  // The folder is made first and then given its mode.
  const auto home_of_mode = [&](fs::perms mode) {
    fs::create_directory(home);
    fs::permissions(home, mode);
  };
  // The first two rows fail at making the folders. With mode 000 the store cannot even look inside
  // the home, so there the warning is about reading.
  const struct {
    const char* name;
    std::function<void()> block, unblock;
    std::string said;
  } rows[] = {
      {"a home that its player may not write",
       [&] { home_of_mode(fs::perms::owner_read | fs::perms::owner_exec); },
       [&] { fs::permissions(home, fs::perms::owner_all); },
       made + " (Permission denied); progress will be saved once it can be"},
      {"a file in the place of a folder", [&] { folder.write("home", ""); },
       [&] { fs::remove(home); },
       made + " (Not a directory); progress will be saved once it can be"},
      {"a home of mode 000", [&] { home_of_mode(fs::perms::none); },
       [&] { fs::permissions(home, fs::perms::owner_all); },
       "cannot read " + file.string() +
           " (Permission denied); progress will be saved once it can be read"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    log.warnings.clear();
    row.block();
    std::thread([&] {
      // A failed ASSERT returns only from this lambda, so the thread still ends and is joined, and
      // the checks after it still run.
      ASSERT_TRUE(hold_to_file_modes());
      FileStore store(file, log);
      store.set_int("level", 1);
      store.flush();
      // The cause goes away while the same store is open. The next flush gets no new value, so it
      // must save the change kept from the failed one and tell that saving works again.
      row.unblock();
      store.flush();
    }).join();
    EXPECT_EQ(folder.read("home/.local/share/keysneak/progress"), "level=1\n");
    EXPECT_THAT(log.warnings, ElementsAre(row.said, "saving " + file.string() + " works again"));
    // The next row has to put its own kind of home in this place.
    fs::remove_all(home);
  }
}

TEST_F(FileStoreTest, AKilledGamesDraftIsTakenInOnceThoughSavesFail) {
  // A child that has ended and been waited for gives a process number that no longer belongs to a
  // running game, so the draft named after it counts as left behind.
  ChildProcess gone([](const ChildProcess&) { return 0; });
  gone.wait();
  folder.write("progress", "level=1\n");
  folder.write("progress.new-" + std::to_string(gone.pid()) + "-0badcafe", "key=5\n");
  std::thread([&] {
    ASSERT_TRUE(hold_to_file_modes());
    FileStore store(file, log);
    EXPECT_EQ(store.get_int("key"), 5);
    // Without the right to write in the folder, the flush can neither save nor delete the draft.
    // The draft is thus still there at the second flush, which must not take its 5 over the 1 set
    // since.
    fs::permissions(folder / "", fs::perms::owner_read | fs::perms::owner_exec);
    // This game's own change, which the draft would undo if it were taken in again.
    store.set_int("key", 1);
    store.flush();
    EXPECT_EQ(store.get_int("key"), 1);
    fs::permissions(folder / "", fs::perms::owner_all);
    store.flush();
  }).join();
  EXPECT_EQ(folder.read("progress"), "level=1\nkey=1\n");
  // Once saving works, the draft must be gone too.
  EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock"));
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
         // The store has already read level=0 from the plain file, so it learns of the link only
         // when it saves.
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
    // This takes away the link itself, not what it leads to. Were it left, the write to progress
    // below would go through it into the real folder.
    fs::remove(file);
    fs::create_directory(folder / "real");
    folder.write("progress", "level=0\n");
    folder.write("real/progress", "other=5\n");
    save();
    EXPECT_TRUE(fs::is_symlink(file));
    // The game's level joins the key already in the file behind the link; saving over that file
    // blindly would lose other=5.
    EXPECT_EQ(folder.read("real/progress"), "level=1\nother=5\n");
    EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("now leads to " + real.string())));
    EXPECT_THAT(files_in(folder), ElementsAre("progress", "progress.lock", "real"));
  }
}

}  // namespace
}  // namespace tests
