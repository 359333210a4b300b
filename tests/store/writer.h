#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tests {

// The warnings that it gave on the way to `line`.
inline std::vector<std::string> warnings_until(const ChildProcess& child, const std::string& line) {
  std::vector<std::string> warnings;
  for (std::string heard = child.hear(); heard != line; heard = child.hear()) {
    if (!heard.starts_with("warning ")) {
      ADD_FAILURE() << "heard '" << heard << "' before '" << line << "'";
      break;
    }
    warnings.push_back(heard.substr(8));
  }
  return warnings;
}

// A game in a process of its own that sets `key` to 1, 2, ... `count`, saving each. The troubles
// are those of the shim: NO_LOCKS, STALL, KILL, BUSY.
inline std::unique_ptr<ChildProcess> writer(const std::filesystem::path& file,
                                            const std::string& key, int count,
                                            const std::vector<std::string>& troubles = {}) {
  std::vector<std::string> environment;
  if (!troubles.empty()) {
    environment.push_back(std::string("LD_PRELOAD=") + KEYSNEAK_STORE_SHIM);
    // The sanitizers' runtime would rather come first.
    environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  for (const std::string& trouble : troubles)
    environment.push_back("KEYSNEAK_SHIM_" + trouble + "=1");
  auto child = std::make_unique<ChildProcess>(
      std::vector<std::string>{KEYSNEAK_STORE_WRITER, file, key, std::to_string(count)},
      environment);
  warnings_until(*child, "ready");
  return child;
}

// Once it has saved, tells it to close. Returns its warnings.
inline std::vector<std::string> finish(ChildProcess& child) {
  std::vector<std::string> warnings = warnings_until(child, "saved");
  child.say("close");
  EXPECT_EQ(child.wait(), 0);
  return warnings;
}

inline std::vector<std::string> save_and_close(ChildProcess& child) {
  child.say("go");
  return finish(child);
}

}  // namespace tests
