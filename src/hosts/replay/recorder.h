#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace hosts {

// Something that crossed the platform boundary: its kind, then that kind's fields.
using Record = std::vector<std::string>;
using RecordSink = std::function<void(const Record&)>;

// The shortest text that reads back as the same number.
std::string to_field(float number);

// Stands in for a host's services, and reports each call instead. The store is real.
class Recorder final : platform::Audio, platform::Ads, platform::Log, platform::Store {
 public:
  Recorder(platform::Store& store, RecordSink sink) : store_(store), sink_(std::move(sink)) {}

  platform::Services services(platform::Random& random) {
    return {.audio = *this, .store = *this, .ads = *this, .log = *this, .random = random};
  }

 private:
  void play_music(const std::string& file) override { sink_({"music", file}); }
  void set_music_volume(float volume) override { sink_({"music-volume", to_field(volume)}); }
  void preload_effect(const std::string&) override {}
  void play_effect(const std::string& file, platform::Playback playback) override;
  void set_effects_volume(float volume) override { sink_({"effects-volume", to_field(volume)}); }
  void stop_all_effects() override { sink_({"stop-effects"}); }

  void show_admob_banner(int) override { sink_({"ad", "admob-banner"}); }
  void show_admob_fullscreen() override { sink_({"ad", "admob-fullscreen"}); }
  void show_chartboost_fullscreen() override { sink_({"ad", "chartboost-fullscreen"}); }

  void debug(std::string_view, std::string_view text) override {
    sink_({"log", std::string(text)});
  }
  void warn(std::string_view text) override { sink_({"warning", std::string(text)}); }

  bool get_bool(const std::string& key) const override { return store_.get_bool(key); }
  int get_int(const std::string& key) const override { return store_.get_int(key); }
  Held held(const std::string& key) const override { return store_.held(key); }
  void set_bool(const std::string& key, bool value) override;
  void set_int(const std::string& key, int value) override;
  void flush() override;

  platform::Store& store_;
  RecordSink sink_;
};

// Yields the given values, in a cycle.
class ScriptedRandom final : public platform::Random {
 public:
  explicit ScriptedRandom(std::vector<std::uint32_t> values) : values_(std::move(values)) {}

  std::uint32_t next() override { return values_[drawn_++ % values_.size()]; }

 private:
  std::vector<std::uint32_t> values_;
  std::size_t drawn_ = 0;
};

}  // namespace hosts
