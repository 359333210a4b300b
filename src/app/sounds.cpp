/*
 * Routes the game's sounds to the audio service under one switch, `MUSIC`: while it is 0 new
 * effects are skipped, whereas the music is only turned down to volume 0.
 */
#include "app/sounds.h"

#include "app/globals.h"
#include "engine/engine.h"

namespace keysneak::sounds {

void preload_effects() {
  for (const char* effect : {click, stealing, sweep, victory, failure}) {
    engine::services().audio.preload_effect(effect);
  }
}

void play(const char* effect, platform::Playback playback) {
  if (MUSIC == 1) engine::services().audio.play_effect(effect, playback);
}

void play_alone(const char* effect) {
  // With the sound off, effects that are still playing are left to finish.
  if (MUSIC == 1) stop_effects();
  play(effect);
}

void stop_effects() {
  engine::services().audio.stop_all_effects();
}

void set_music_volume(float volume) {
  engine::services().audio.set_music_volume(volume);
}

void flip_switch() {
  MUSIC = MUSIC == 1 ? 0 : 1;
  set_music_volume(static_cast<float>(MUSIC));
}

const char* switch_image(const char* sound_on, const char* sound_off) {
  return MUSIC == 0 ? sound_off : sound_on;
}

}  // namespace keysneak::sounds
