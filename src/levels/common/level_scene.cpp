/*
 * Sets a level up, turns touches into thefts and walks home, and serves the buttons that leave the
 * level. Officers take no touch until level_Init_Character has run, a second after init. A touch
 * on an officer then records him and sends the prisoner out; the end of that walk starts the bars,
 * and lifting a finger forgets the officer and sends the prisoner back. theft_under_way reads the
 * shared state, current_police with the caught and end flags, to tell whether there is anything to
 * break off.
 */
#include "levels/common/level_scene.h"

#include <algorithm>

#include "app/globals.h"
#include "app/sounds.h"
#include "engine/actions.h"
#include "engine/engine.h"
#include "levels/common/late_images.h"
#include "scenes/level_screen.h"
#include "scenes/loading_screen.h"

namespace keysneak {

using namespace engine::actions;
using engine::Method;
using engine::Transition;

namespace {

// Numbers above 7 share one text: 3 logs Character3, 9 logs Character7.
void log_officer_touch(int k) {
  if (k == 1) {
    engine::log("Character1+++");
  } else {
    engine::log("Character%d", std::min(k, 7));
  }
}

}  // namespace

bool LevelScene::init() {
  if (!Layer::init()) return false;
  measure_view();
  if (definition.flow.logs_view_size_first) log_view_size();
  log_scale_factors();
  if (!definition.flow.logs_view_size_first) log_view_size();
  touches = Touches::shared;

  lay_out_yard(*this);
  // Comes after the yard, because it reads the officers' frames out of police.
  preload_images();

  power->level_began();
  timers.schedule_once(Method{this, &LevelScene::level_Init_Character}, 1);
  lighthouse.warn_every(definition.lighthouse.first_period);
  countdown.start();
  return true;
}

void LevelScene::preload_images() {
  for (const char* file : late_images::of_play) hold(file);
  for (const auto& [k, officer] : police) {
    for (const std::string& file : officer.frames) hold(file);
  }
}

void LevelScene::entered() {
  for (const char* file : late_images::of_pause_and_endings) hold(file);
}

void LevelScene::hold(const std::string& file) {
  late_textures.push_back(engine::textures().get(file));
}

void LevelScene::level_Init_Character(float) {
  yard.jail_gate->set_image(late_images::open_jail_gate);
  yard.prisoner->position = to_pixels(home_spot);
  character_ready = true;
  animate_officers();
}

void LevelScene::animate_officers() {
  for (const auto& [k, officer] : police) Level_Police_animation(k);
}

void LevelScene::Level_Police_animation(int k) {
  // Two paces, so that the yard does not move in step.
  const float seconds_per_frame = k == 1 || k == 3 ? 1.0f : 0.8f;
  const Officer& officer = police.at(k);
  officer.sprite->actions.run(repeat_forever(animate(officer.frames, seconds_per_frame)));
}

void LevelScene::freeze_officers() {
  for (const auto& [k, officer] : police) officer.sprite->actions.stop_all();
}

bool LevelScene::touch_began(const Touch& touch) {
  touch_location = touch.location;
  serve_more_games_button(yard.more_games_button);
  if (is_touched(yard.pause_button)) {
    sounds::play_alone(sounds::click);
    pause.level_Pause_action();
  }
  // The map runs in order of number, and the break leaves a touch one officer at most. One who is
  // not accepted is passed over, so a higher number under the same touch can still take it.
  for (const auto& [k, officer] : police) {
    if (!character_ready || !is_touched(officer.sprite) || !accepts_officer(k)) continue;
    if (definition.flow.logs_officer_touches) log_officer_touch(k);
    if (!level_completed) rob_officer(k);
    break;
  }
  return true;
}

void LevelScene::rob_officer(int k) {
  record_officer(k);
  walks.sneak_to(police.at(k).stand_point(), [this] { thefts.progressbar_load(); });
  // The sound has a timer as long as the walk but apart from it, so progress_sound asks again
  // whether the theft is still on.
  timers.schedule_once(Method{this, &LevelScene::progress_sound}, Walks::sneak_seconds);
  power->officer_touched(k);
}

void LevelScene::progress_sound(float) {
  if (theft_under_way()) sounds::play(sounds::stealing, platform::Playback::loop);
}

// character_caught covers the half second between a catch and the game over, when has_ended can
// still be false: lifting a finger then does not walk the prisoner home.
bool LevelScene::theft_under_way() const {
  return current_police != 0 && !character_caught && !has_ended();
}

// Lifting any finger sends the prisoner home, under the pause overlay too.
void LevelScene::touch_ended(const Touch& touch) {
  GameLayer::touch_ended(touch);
  if (!theft_under_way()) return;

  forget_officer();
  // By default this turns a red start's period of 1 second back into 7; a level without a value
  // keeps the period it has.
  if (const auto period = definition.lighthouse.period_after_theft) lighthouse.warn_every(*period);
  sounds::stop_effects();
  thefts.give_up();
  walks.run_home();
  power->prisoner_sent_home();
}

void LevelScene::level_Home_Method() {
  sounds::play_alone(sounds::click);
  engine::scenes().replace_scene(Level_Screen::scene(), Transition::none);
}

void LevelScene::level_Refresh_Method() {
  sounds::play_alone(sounds::click);
  engine::scenes().replace_scene(level_scene(number()), Transition::none);
}

void LevelScene::Level_Next_Method() {
  sounds::play_alone(sounds::click);
  Is_Levevl = number();
  engine::services().ads.show_admob_fullscreen();
  engine::scenes().replace_scene(LoadingScreen::createScene(), Transition::fade);
}

}  // namespace keysneak
