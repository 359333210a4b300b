/*
 * Supplies the desktop's logging, randomness, sound and saved progress. LateAudio holds sound
 * requests until open hands it a device, then passes later ones straight through. open_progress
 * picks a file under the data folder, or memory when progress_file finds no folder.
 */
#include "hosts/desktop/desktop_services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

#include "platform/store/file_store.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

// By the XDG rules, a path there that is not absolute counts as none.
fs::path absolute_from_environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable becomes an empty path, which is not absolute either.
  const fs::path path = value ? value : "";
  return path.is_absolute() ? path : "";
}

fs::path home_folder() {
  const fs::path home = absolute_from_environment("HOME");
  if (!home.empty()) return home;
  // getpwuid returns null for a user without an entry, as can happen in a container.
  const passwd* user = getpwuid(getuid());
  const fs::path listed = user ? user->pw_dir : "";
  return listed.is_absolute() ? listed : "";
}

}  // namespace

void ConsoleLog::debug(std::string_view tag, std::string_view text) {
  if (verbose_) std::cerr << '[' << tag << "] " << text << '\n';
}

void ConsoleLog::warn(std::string_view text) {
  std::cerr << "keysneak: " << text << '\n';
}

// arc4random seeds itself, so there is no state to set up.
std::uint32_t SystemRandom::next() {
  return arc4random();
}

void LateAudio::open(std::unique_ptr<platform::Audio> audio) {
  audio_ = std::move(audio);
  for (const std::string& file : preloaded_) audio_->preload_effect(file);
  // Volumes go before the music, so that it starts at the volume asked for. Those never set are
  // left to the device.
  if (effects_volume_) audio_->set_effects_volume(*effects_volume_);
  if (music_volume_) audio_->set_music_volume(*music_volume_);
  if (music_) audio_->play_music(*music_);
}

void LateAudio::play_music(const std::string& file) {
  if (audio_) return audio_->play_music(file);
  // A later request replaces this one, so only the last music asked for starts.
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
  // Before the device is open no effect has played, so there is nothing to stop.
  if (audio_) audio_->stop_all_effects();
}

std::optional<fs::path> progress_file() {
  fs::path data = absolute_from_environment("XDG_DATA_HOME");
  if (data.empty()) {
    const fs::path home = home_folder();
    if (home.empty()) return std::nullopt;
    // With a home of /home/user the result is /home/user/.local/share/keysneak/progress.
    data = home / ".local/share";
  }
  return data / "keysneak/progress";
}

std::unique_ptr<platform::Store> open_progress(platform::Log& log) {
  if (const std::optional<fs::path> file = progress_file()) {
    return std::make_unique<platform::FileStore>(*file, log);
  }
  log.warn(
      "no home folder to keep the progress in (HOME is not an absolute path); progress will "
      "last only until the game is closed");
  return std::make_unique<platform::MemoryStore>();
}

}  // namespace hosts
