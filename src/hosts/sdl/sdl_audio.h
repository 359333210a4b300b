#pragma once

#include <SDL_mixer.h>

#include <filesystem>
#include <map>

#include "hosts/sdl/sdl_support.h"
#include "platform/services.h"

namespace hosts {

// Plays on SDL_mixer. A sound that cannot be loaded is reported once and left out. The first thing
// that its decoder finds amiss in one that it loads all the same goes to the log, naming it.
class SdlAudio final : public platform::Audio {
 public:
  // Without a sound device, says so and returns an Audio that plays nothing.
  static std::unique_ptr<platform::Audio> open(std::filesystem::path resources, platform::Log& log);
  ~SdlAudio() override;

  void play_music(const std::string& file) override;
  void set_music_volume(float volume) override;
  void preload_effect(const std::string& file) override;
  void play_effect(const std::string& file, platform::Playback playback) override;
  void set_effects_volume(float volume) override;
  void stop_all_effects() override;

 private:
  SdlAudio(std::filesystem::path resources, platform::Log& log);

  template <class Cache, class Loader>
  auto* cached(Cache& cache, const std::string& file, Loader load);

  std::filesystem::path resources_;
  platform::Log& log_;
  std::map<std::string, Owned<Mix_Music, Mix_FreeMusic>> music_;
  std::map<std::string, Owned<Mix_Chunk, Mix_FreeChunk>> effects_;
};

}  // namespace hosts
