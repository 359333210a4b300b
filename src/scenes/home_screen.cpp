/*
 * Builds the title screen and sends a touch to play, the sound switch or the advertisement button.
 * The button pointers set in init() are what touch_began() tests against, and leaving for the
 * level map goes through a fade.
 */
#include "scenes/home_screen.h"

#include "app/globals.h"
#include "app/sounds.h"
#include "engine/engine.h"
#include "scenes/level_screen.h"

namespace keysneak {
namespace {

const char* sound_toggle_image() {
  return sounds::switch_image("Home_sound.png", "Home_mute.png");
}

}  // namespace

bool Home_Screen::init() {
  if (!Layer::init()) return false;
  engine::services().ads.show_admob_banner(0);
  // Measures the view, so it has to come before the first add_sprite().
  set_up_menu();
  sounds::preload_effects();  // every way into a level leads through here

  add_sprite("Home_bg.png", screen_centre);
  add_sprite("Home_char.png", {256, 318});
  add_sprite("Home_name.png", {690, 517});
  play_button = add_sprite("Home_play.png", {698, 296});
  sound_toggle = add_sprite(sound_toggle_image(), {945, 119});
  more_games_button = add_more_games_button({950, 650});

  // A value of MUSIC other than 0 or 1 leaves the sound as it is.
  if (MUSIC == 1) {
    engine::services().audio.play_music(sounds::music);
    sounds::set_music_volume(10);
  } else if (MUSIC == 0) {
    sounds::stop_effects();
    sounds::set_music_volume(0);
  }
  return true;
}

bool Home_Screen::touch_began(const Touch& touch) {
  // Stored first, because is_touched() reads the member and not the argument.
  touch_location = touch.location;
  serve_more_games_button(more_games_button);
  if (is_touched(play_button)) play();
  if (is_touched(sound_toggle)) toggle_sound();
  return true;
}

void Home_Screen::play() {
  sounds::play(sounds::click);
  engine::services().audio.set_effects_volume(10);
  engine::scenes().replace_scene(Level_Screen::scene(), engine::Transition::fade);
}

void Home_Screen::toggle_sound() {
  sounds::play(sounds::click);
  sounds::flip_switch();
  // The image is chosen anew after the flip, through the same helper that init() uses.
  sound_toggle->set_image(sound_toggle_image());
  sounds::stop_effects();
}

}  // namespace keysneak
