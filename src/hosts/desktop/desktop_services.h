#pragma once

#include <filesystem>

#include "platform/services.h"

namespace hosts {

// Writes to stderr; debug lines only when verbose.
class ConsoleLog final : public platform::Log {
 public:
  explicit ConsoleLog(bool verbose) : verbose_(verbose) {}

  void debug(std::string_view tag, std::string_view text) override;
  void warn(std::string_view text) override;

 private:
  bool verbose_;
};

// There is no ad network on the desktop.
class LoggedAds final : public platform::Ads {
 public:
  explicit LoggedAds(platform::Log& log) : log_(log) {}

  void show_admob_banner(int) override { log_.debug("ads", "admob-banner"); }
  void show_admob_fullscreen() override { log_.debug("ads", "admob-fullscreen"); }
  void show_chartboost_fullscreen() override { log_.debug("ads", "chartboost-fullscreen"); }

 private:
  platform::Log& log_;
};

class SystemRandom final : public platform::Random {
 public:
  std::uint32_t next() override;
};

std::filesystem::path progress_file();

}  // namespace hosts
