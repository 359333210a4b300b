#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "store/writer.h"
#include "support/listeners.h"
#include "support/scratch_folder.h"

namespace tests {

inline std::vector<std::string> files_in(const ScratchFolder& folder) {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(folder / "")) {
    names.push_back(entry.path().filename());
  }
  std::ranges::sort(names);
  return names;
}

// Lines that hold these, in this order.
inline std::vector<testing::Matcher<std::string>> saying(const std::vector<std::string>& lines) {
  std::vector<testing::Matcher<std::string>> matchers;
  for (const std::string& line : lines) matchers.push_back(testing::HasSubstr(line));
  return matchers;
}

// For writers that wait once for a stalled game's lock.
inline constexpr Timing quick{.lock_patience_ms = 100, .settling_ms = 1000};

// A game's progress file in a folder of its own.
struct FileStoreTest : testing::Test {
  ScratchFolder folder;
  std::filesystem::path file = folder / "progress";
  WarningLog log;
};

}  // namespace tests
