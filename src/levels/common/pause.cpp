/*
 * Halts parts of the play, shows the pause overlay and starts those parts again. The resume and
 * sound buttons both end in level_Resume_Method, so switching the sound also closes the pause.
 */
#include "levels/common/pause.h"

#include "app/globals.h"
#include "app/sounds.h"
#include "levels/common/late_images.h"
#include "levels/common/level_scene.h"

namespace keysneak {
namespace {

const char* sound_toggle_image() {
  return sounds::switch_image(late_images::sound_on, late_images::sound_off);
}

}  // namespace

void Pause::level_Pause_action() {
  if (level.definition.flow.pause_stops_effects) sounds::stop_effects();
  level.freeze_officers();
  level.countdown.stop();
  level.lighthouse.stop_warnings();
  level.thefts.stop(level.definition.thefts.pause_stops);
  level.power->play_stopped();
  open_overlay();
}

void Pause::level_Resume_Method() {
  sounds::play_alone(sounds::click);
  close_overlay();
  // Thefts and sweeps can go on under the overlay, so the level may have ended meanwhile; then
  // only the overlay goes, and nothing is started again.
  if (level.has_ended()) return;

  level.animate_officers();
  level.countdown.start();
  level.lighthouse.warn_every(level.definition.lighthouse.period_after_pause);
  level.power->play_resumed();
}

void Pause::Level_Sound_Method() {
  if (level.definition.flow.sound_toggle_clicks) sounds::play_alone(sounds::click);
  // Turning the sound off ends every effect at once.
  if (MUSIC == 1) sounds::stop_effects();
  sounds::flip_switch();
  pause.sound.item->set_images(sound_toggle_image(), sound_toggle_image());
  level_Resume_Method();
}

void Pause::open_overlay() {
  pause.add_backdrop(level, late_images::pause_title);
  pause.add_refresh_and_home(level, {574, 354}, {361, 349});
  pause.resume_menu =
      add_button(level, late_images::resume, {469, 349}, [this] { level_Resume_Method(); }).menu;
  pause.sound =
      add_button(level, sound_toggle_image(), {677, 349}, [this] { Level_Sound_Method(); });
}

// Moves the nodes out of view without removing them. The places differ from those in open_overlay,
// as refresh is shown at x 574 and parked at x 529, which does not matter because the next pause
// builds new nodes.
void Pause::close_overlay() {
  const auto drop = [this](engine::Node* node, Vec2 design_point) {
    node->position = level.to_pixels(design_point) + parked_far_below;
  };
  drop(pause.black_layer_menu, screen_centre);
  drop(pause.pause_back_menu, screen_centre);
  drop(pause.title, overlay_title_point);
  drop(pause.refresh_menu, {529, 354});
  drop(pause.home_menu, {529, 267});
  drop(pause.resume_menu, {529, 448});
  drop(pause.sound.menu, {529, 448});
}

}  // namespace keysneak
