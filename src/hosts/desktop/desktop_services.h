#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Holds what the game asks of the sound until the device is open, so that the first frame need not
// wait for the search for one. An effect played before that is gone by then, and dropped.
class LateAudio final : public platform::Audio {
 public:
  void open(std::unique_ptr<platform::Audio> audio);

  void play_music(const std::string& file) override;
  void set_music_volume(float volume) override;
  void preload_effect(const std::string& file) override;
  void play_effect(const std::string& file, platform::Playback playback) override;
  void set_effects_volume(float volume) override;
  void stop_all_effects() override;

 private:
  std::unique_ptr<platform::Audio> audio_;
  std::optional<std::string> music_;
  std::optional<float> music_volume_;
  std::optional<float> effects_volume_;
  std::vector<std::string> preloaded_;
};

// In the XDG data folder; none without a home.
std::optional<std::filesystem::path> progress_file();
// Where there is no home, it says so, and the progress lasts as long as the store.
std::unique_ptr<platform::Store> open_progress(platform::Log& log);

}  // namespace hosts
