#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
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

// How long a writer waits for the lock, and goes on saving while others replace its saves.
struct Timing {
  int lock_patience_ms;
  int settling_ms;
};

// A game in a process of its own that sets `key` to 1, 2, ... `count`, saving each, once it is
// told to go, and so on at each "go". The troubles are those of the shim (store_shim.cpp), as
// "NO_LOCKS" or "CUT=8". Without a timing, the game's own.
inline std::unique_ptr<ChildProcess> start_writer(const std::filesystem::path& file,
                                                  const std::string& key, int count,
                                                  const std::vector<std::string>& troubles = {},
                                                  std::optional<Timing> timing = {}) {
  std::vector<std::string> environment;
  if (!troubles.empty()) {
    environment.push_back(std::string("LD_PRELOAD=") + KEYSNEAK_STORE_SHIM);
    // The sanitizers' runtime would rather come first.
    environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  for (const std::string& trouble : troubles) {
    environment.push_back("KEYSNEAK_SHIM_" + trouble +
                          (trouble.find('=') != std::string::npos ? "" : "=1"));
  }
  std::vector<std::string> command{KEYSNEAK_STORE_WRITER, file, key, std::to_string(count)};
  if (timing) {
    command.push_back(std::to_string(timing->lock_patience_ms));
    command.push_back(std::to_string(timing->settling_ms));
  }
  return std::make_unique<ChildProcess>(command, environment);
}

// Its warnings until it has opened the store.
inline std::vector<std::string> ready(const ChildProcess& child) {
  return warnings_until(child, "ready");
}

inline std::unique_ptr<ChildProcess> writer(const std::filesystem::path& file,
                                            const std::string& key, int count,
                                            const std::vector<std::string>& troubles = {},
                                            std::optional<Timing> timing = {}) {
  auto child = start_writer(file, key, count, troubles, timing);
  ready(*child);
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
