#include "platform/file_store.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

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

TEST_F(FileStoreTest, ASecondStoreOnTheFileReadsItAndNeverWritesIt) {
  folder.write("progress", "level=5\n");
  {
    FileStore first(file, log);
    FileStore second(folder / "." / "progress", log);
    EXPECT_EQ(second.get_int("level"), 5);
    for (const int level : {2, 3}) {
      second.set_int("level", level);
      second.flush();
      EXPECT_EQ(second.get_int("level"), level);
    }
    EXPECT_EQ(folder.read("progress"), "level=5\n");
    EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("in use")));

    first.set_int("level", 6);
    first.flush();
  }
  FileStore later(file, log);
  later.set_int("level", 7);
  later.flush();
  EXPECT_EQ(folder.read("progress"), "level=7\n");
  EXPECT_EQ(log.warnings.size(), 1u);
}

TEST_F(FileStoreTest, WhatCannotBeReadIsLeftAlone) {
  fs::create_directory(file);
  FileStore store(file, log);
  store.set_int("level", 1);
  store.flush();
  EXPECT_EQ(store.get_int("level"), 1);
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_THAT(log.warnings, ElementsAre(HasSubstr(file.string())));
}

}  // namespace
}  // namespace tests
