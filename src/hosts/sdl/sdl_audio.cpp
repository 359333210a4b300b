#include "hosts/sdl/sdl_audio.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "hosts/sdl/resource_file.h"

namespace hosts {
namespace {

constexpr int forever = -1;
constexpr int any_channel = -1;
constexpr int all_channels = -1;

class SilentAudio final : public platform::Audio {
  void play_music(const std::string&) override {}
  void set_music_volume(float) override {}
  void preload_effect(const std::string&) override {}
  void play_effect(const std::string&, platform::Playback) override {}
  void set_effects_volume(float) override {}
  void stop_all_effects() override {}
};

bool open_device() {
  const MutedStderr muted;
  constexpr int rate = 44100;  // that of the files, whose loops then have no seam
  constexpr int stereo = 2;
  constexpr int buffered_samples = 1024;
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
         Mix_OpenAudioDevice(rate, MIX_DEFAULT_FORMAT, stereo, buffered_samples, nullptr, 0) == 0;
}

// Each closes its source, whether it can load it or not.
Mix_Music* load_music(SDL_RWops* source) {
  return Mix_LoadMUS_RW(source, SDL_TRUE);
}

Mix_Chunk* load_effect(SDL_RWops* source) {
  return Mix_LoadWAV_RW(source, SDL_TRUE);
}

int mixer_volume(float volume) {
  return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME);
}

}  // namespace

std::unique_ptr<platform::Audio> SdlAudio::open(std::filesystem::path resources,
                                                platform::Log& log) {
  if (open_device()) return std::unique_ptr<Audio>(new SdlAudio(std::move(resources), log));
  log.warn("no sound device (" + sdl_reason_or("none opened") + "); playing without sound");
  SDL_QuitSubSystem(SDL_INIT_AUDIO);  // or a thread of SDL's keeps looking for one
  return std::make_unique<SilentAudio>();
}

SdlAudio::SdlAudio(std::filesystem::path resources, platform::Log& log)
    : resources_(std::move(resources)), log_(log) {}

SdlAudio::~SdlAudio() {
  music_.clear();
  effects_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

template <class Cache, class Loader>
auto* SdlAudio::cached(Cache& cache, const std::string& file, Loader load) {
  const auto [entry, is_new] = cache.try_emplace(file);
  if (is_new) {
    const std::filesystem::path path = resources_ / file;
    try {
      std::string decoder_said;
      {
        // libmpg123 writes what it finds amiss in a file to stderr, naming none. Every sound loads
        // here, on the game's thread, before the music plays: what comes meanwhile is this one's.
        const CaughtStderr decoder;
        entry->second.reset(load(open_resource_for_sdl(path)));
        decoder_said = decoder.first_line();
      }
      if (!entry->second) {
        fail_with_sdl_error("cannot load " + path.string(), "no decoder reads it");
      }
      // Only the first line, so that a damaged file cannot flood the log.
      if (!decoder_said.empty()) log_.warn(path.string() + ": " + decoder_said);
    } catch (const std::runtime_error& error) {
      log_.warn(std::string(error.what()) + "; playing without it");
    }
  }
  return entry->second.get();
}

void SdlAudio::play_music(const std::string& file) {
  if (Mix_Music* music = cached(music_, file, load_music)) Mix_PlayMusic(music, forever);
}

void SdlAudio::set_music_volume(float volume) {
  Mix_VolumeMusic(mixer_volume(volume));
}

void SdlAudio::preload_effect(const std::string& file) {
  cached(effects_, file, load_effect);
}

void SdlAudio::play_effect(const std::string& file, platform::Playback playback) {
  if (Mix_Chunk* effect = cached(effects_, file, load_effect)) {
    Mix_PlayChannel(any_channel, effect, playback == platform::Playback::loop ? forever : 0);
  }
}

void SdlAudio::set_effects_volume(float volume) {
  Mix_Volume(all_channels, mixer_volume(volume));
}

void SdlAudio::stop_all_effects() {
  Mix_HaltChannel(all_channels);
}

}  // namespace hosts
