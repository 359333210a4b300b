#pragma once

#include "platform/services.h"

namespace keysneak::sounds {

inline constexpr char music[] = "BG music.mp3";
inline constexpr char click[] = "Button.mp3";
inline constexpr char stealing[] = "Key taking.mp3";
inline constexpr char sweep[] = "Police watching.mp3";
inline constexpr char victory[] = "Level complete.mp3";
inline constexpr char failure[] = "Level fail.mp3";

void preload_effects();

// These two do nothing with the sound off. The second stops the other effects first.
void play(const char* effect, platform::Playback playback = platform::Playback::once);
void play_alone(const char* effect);

void stop_effects();
void set_music_volume(float volume);

// The sound switch, MUSIC, of the home screen and the pause overlay. With the sound off the music
// plays on, silently.
void flip_switch();
// What a toggle shows for the switch as it stands.
const char* switch_image(const char* sound_on, const char* sound_off);

}  // namespace keysneak::sounds
