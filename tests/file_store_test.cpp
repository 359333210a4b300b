#include "platform/file_store.h"

#include <gmock/gmock.h>

#include "support/listeners.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::FileStore;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

struct FileStoreTest : testing::Test {
  ScratchFolder folder;
  fs::path file = folder / "progress";
  WarningLog log;
};

TEST_F(FileStoreTest, WhatWasFlushedOutlivesTheStore) {
  file = folder / "share/keysneak/progress";
  FileStore store(file, log);
  store.set_bool("on", true);
  store.set_bool("off", false);
  store.set_int("number", -7);
  store.flush();
  store.set_int("unflushed", 1);
  EXPECT_EQ(folder.read("share/keysneak/progress"), "on=true\noff=false\nnumber=-7\n");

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
    folder.write("progress", text);
    FileStore store(file, log);
    EXPECT_EQ(store.get_int("level"), level);
    EXPECT_EQ(store.get_int("next"), 0);
    EXPECT_TRUE(folder.read("progress") == text) << "a crash now would lose the readable lines";

    store.set_int("next", 4);
    store.flush();
    EXPECT_TRUE(folder.read("progress.damaged") == text);
    const FileStore reopened(file, log);
    EXPECT_EQ(reopened.get_int("level"), level);
    EXPECT_EQ(reopened.get_int("next"), 4);
    EXPECT_THAT(log.warnings, ElementsAre(HasSubstr("progress.damaged")));
  }
}

TEST_F(FileStoreTest, AFailedWriteIsReportedOnceAndLosesNothing) {
  folder.write("progress", "level=3\n");
  // A folder where the temporary file goes stops even root, as permissions would not.
  fs::create_directory(folder / "progress.new");
  FileStore store(file, log);
  for (const int level : {4, 5}) {
    store.set_int("level", level);
    store.flush();
    EXPECT_EQ(store.get_int("level"), level);
  }
  EXPECT_THAT(log.warnings, ElementsAre(HasSubstr(file.string())));
  EXPECT_EQ(folder.read("progress"), "level=3\n");

  fs::remove(folder / "progress.new");
  store.flush();
  EXPECT_EQ(folder.read("progress"), "level=5\n");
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
