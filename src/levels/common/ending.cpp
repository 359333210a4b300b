/*
 * Ends a level, won or lost. Both ways set their flag on the level, halt play through stop_play
 * and put up an overlay with buttons. A loss shows its overlay at once, while a win first lets the
 * escape run and shows it from a timer or from the walk's callback.
 */
#include "levels/common/ending.h"

#include <array>
#include <utility>

#include "app/progress.h"
#include "app/sounds.h"
#include "levels/common/late_images.h"
#include "levels/common/level_scene.h"

namespace keysneak {

using engine::Method;

void Ending::level_Completed() {
  const LevelDefinition& definition = level.definition;
  level.level_completed = true;

  if (!definition.flow.saves_before_victory_sound) sounds::play_alone(sounds::victory);
  // The last level's completion is not saved here.
  if (!is_last_level(level.number())) save_completion(level.number());
  if (definition.flow.saves_before_victory_sound) sounds::play_alone(sounds::victory);

  level.freeze_officers();
  stop_play();
  level.yard.exit_gate->set_image(late_images::open_exit_gate);

  if (definition.flow.complete_overlay_on_timer) {
    // The timer brings the overlay in this case, so the walk gets an empty callback; with both,
    // the overlay would be added twice.
    level.walks.escape([] {});
    level.timers.schedule_once(Method{this, &Ending::level_Completed_action},
                               Walks::escape_seconds);
  } else {
    level.walks.escape([this] { level_Completed_action(Walks::escape_seconds); });
  }
}

void Ending::level_Completed_action(float) {
  level.walks.freeze();

  complete.add_backdrop(level, late_images::complete_title);
  add_stars();
  complete.add_refresh_and_home(level, {660, 259}, {379, 259});
  // There is no level to go on to, so the overlay keeps just its other two buttons.
  if (is_last_level(level.number())) return;
  add_button(level, late_images::next, {524, 259}, [this] { level.Level_Next_Method(); });
}

void Ending::add_stars() {
  constexpr std::array<Vec2, 3> points{{{387, 460}, {494, 460}, {612, 460}}};
  for (const Vec2 point : points) level.add_sprite(late_images::star_slot, point);
  for (std::size_t i = 0; i < points.size(); ++i) {
    engine::Sprite* star = level.add_sprite(late_images::star, points[i]);
    // Unearned stars are added too, but scaled to nothing: with two earned, the one at index 2 is
    // hidden and its slot shows empty.
    if (std::cmp_greater_equal(i, level.countdown.stars_earned())) star->scale = {0, 0};
  }
}

void Ending::level_Game_Over_action(float) {
  level.game_over = true;
  // The time can run out while a catch's game over is pending.
  level.timers.unschedule(Method{this, &Ending::level_Game_Over_action});

  sounds::play_alone(sounds::failure);
  // A win freezes the officers in every level, a loss just where the definition asks for it.
  if (level.definition.flow.game_over_freezes_officers) level.freeze_officers();
  stop_play();
  level.walks.freeze();
  level.thefts.break_off(all_stages, level.definition.thefts.game_over_clears);
  level.power->level_lost();

  game_over.add_backdrop(level, late_images::game_over_title);
  game_over.add_refresh_and_home(level, {633, 330}, {402, 330});
}

// Everything that could bring about another end.
void Ending::stop_play() {
  level.countdown.stop();
  level.lighthouse.shut_down();
  level.thefts.stop(all_stages);
  level.power->play_stopped();
}

}  // namespace keysneak
