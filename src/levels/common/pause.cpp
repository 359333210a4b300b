#include "levels/common/pause.h"

#include <tuple>

#include "app/globals.h"
#include "app/sounds.h"
#include "levels/common/late_images.h"
#include "levels/common/level_scene.h"
#include "levels/common/overlay.h"

namespace keysneak {
namespace {

const char* sound_toggle_image() {
  return MUSIC == 0 ? late_images::sound_off : late_images::sound_on;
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
  if (level.has_ended()) return;

  level.animate_officers();
  level.countdown.start();
  level.lighthouse.warn_every(level.definition.lighthouse.period_after_pause);
  level.power->play_resumed();
}

void Pause::Level_Sound_Method() {
  if (level.definition.flow.sound_toggle_clicks) sounds::play_alone(sounds::click);
  MUSIC = MUSIC == 1 ? 0 : 1;
  if (MUSIC == 0) sounds::stop_effects();
  sounds::set_music_volume(static_cast<float>(MUSIC));
  pause_sound_item->set_images(sound_toggle_image(), sound_toggle_image());
  level_Resume_Method();
}

void Pause::open_overlay() {
  std::tie(pause_black_layer_item, pause_black_layer_menu) =
      add_blocker(level, late_images::black_layer);
  std::tie(pause_pause_back_item, pause_pause_back_menu) = add_blocker(level, late_images::panel);
  pause_title = level.add_sprite(late_images::pause_title, overlay_title_point);
  std::tie(pause_refresh_item, pause_refresh_menu) = add_refresh_button(level, {574, 354});
  std::tie(pause_home_item, pause_home_menu) = add_home_button(level, {361, 349});
  std::tie(pause_resume_item, pause_resume_menu) =
      add_button(level, late_images::resume, {469, 349}, [this] { level_Resume_Method(); });
  std::tie(pause_sound_item, pause_sound_menu) =
      add_button(level, sound_toggle_image(), {677, 349}, [this] { Level_Sound_Method(); });
}

void Pause::close_overlay() {
  const auto drop = [this](engine::Node* node, Vec2 design_point) {
    node->position = level.to_pixels(design_point) + parked_far_below;
  };
  drop(pause_black_layer_menu, screen_centre);
  drop(pause_pause_back_menu, screen_centre);
  drop(pause_title, overlay_title_point);
  drop(pause_refresh_menu, {529, 354});
  drop(pause_home_menu, {529, 267});
  drop(pause_resume_menu, {529, 448});
  drop(pause_sound_menu, {529, 448});
}

}  // namespace keysneak
