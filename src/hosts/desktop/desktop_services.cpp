#include "hosts/desktop/desktop_services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <utility>

namespace hosts {
namespace {

std::filesystem::path from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::filesystem::path home_folder() {
  const std::filesystem::path home = from_environment("HOME");
  const passwd* user = home.empty() ? getpwuid(getuid()) : nullptr;
  return user ? user->pw_dir : home;
}

}  // namespace

void ConsoleLog::debug(std::string_view tag, std::string_view text) {
  if (verbose_) std::cerr << '[' << tag << "] " << text << '\n';
}

void ConsoleLog::warn(std::string_view text) {
  std::cerr << "keysneak: " << text << '\n';
}

std::uint32_t SystemRandom::next() {
  return arc4random();
}

void LateAudio::open(std::unique_ptr<platform::Audio> audio) {
  audio_ = std::move(audio);
  for (const std::string& file : preloaded_) audio_->preload_effect(file);
  if (effects_volume_) audio_->set_effects_volume(*effects_volume_);
  if (music_volume_) audio_->set_music_volume(*music_volume_);
  if (music_) audio_->play_music(*music_);
}

void LateAudio::play_music(const std::string& file) {
  if (audio_) return audio_->play_music(file);
  music_ = file;
}

void LateAudio::set_music_volume(float volume) {
  if (audio_) return audio_->set_music_volume(volume);
  music_volume_ = volume;
}

void LateAudio::preload_effect(const std::string& file) {
  if (audio_) return audio_->preload_effect(file);
  preloaded_.push_back(file);
}

void LateAudio::play_effect(const std::string& file, platform::Playback playback) {
  if (audio_) audio_->play_effect(file, playback);
}

void LateAudio::set_effects_volume(float volume) {
  if (audio_) return audio_->set_effects_volume(volume);
  effects_volume_ = volume;
}

void LateAudio::stop_all_effects() {
  if (audio_) audio_->stop_all_effects();
}

std::filesystem::path progress_file() {
  // By the XDG rules, a relative path there counts as none.
  std::filesystem::path data = from_environment("XDG_DATA_HOME");
  if (!data.is_absolute()) data = home_folder() / ".local/share";
  return data / "keysneak/progress";
}

}  // namespace hosts
