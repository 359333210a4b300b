#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class Playback { once, loop };

// Fire and forget. Volumes run from 0 to 1; anything above counts as 1.
class Audio {
 public:
  virtual ~Audio() = default;

  // Loops, and replaces the music that is playing.
  virtual void play_music(const std::string& file) = 0;
  virtual void set_music_volume(float volume) = 0;

  // Only a hint, so that the first play need not wait for the file.
  virtual void preload_effect(const std::string& file) = 0;
  virtual void play_effect(const std::string& file, Playback playback) = 0;
  virtual void set_effects_volume(float volume) = 0;
  // Leaves the music alone.
  virtual void stop_all_effects() = 0;
};

// An absent key reads as false or 0. Writes are read back at once, and last once flushed. A store
// that others share may take in their values at a flush.
class Store {
 public:
  virtual ~Store() = default;

  virtual bool get_bool(const std::string& key) const = 0;
  virtual int get_int(const std::string& key) const = 0;
  // What the key holds. `unreadable`: the store's file held a value for it that could not be read,
  // and no save has mended that yet.
  enum class Held { nothing, unreadable, boolean, integer };
  virtual Held held(const std::string& key) const = 0;
  virtual void set_bool(const std::string& key, bool value) = 0;
  virtual void set_int(const std::string& key, int value) = 0;
  virtual void flush() = 0;
};

// Fire and forget.
class Ads {
 public:
  virtual ~Ads() = default;

  virtual void show_admob_banner(int position) = 0;
  virtual void show_admob_fullscreen() = 0;
  virtual void show_chartboost_fullscreen() = 0;
};

class Log {
 public:
  virtual ~Log() = default;

  // For developers; a host may drop it.
  virtual void debug(std::string_view tag, std::string_view text) = 0;
  // For the player: something is wrong, but the game goes on.
  virtual void warn(std::string_view text) = 0;
};

class Random {
 public:
  virtual ~Random() = default;

  // Uniform over all 32 bits.
  virtual std::uint32_t next() = 0;
};

// All that a host supplies before it has a surface to draw on. It outlives the engine.
struct Services {
  Audio& audio;
  Store& store;
  Ads& ads;
  Log& log;
  Random& random;
};

}  // namespace platform
