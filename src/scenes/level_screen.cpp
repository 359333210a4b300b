/*
 * Lays out a badge for each level with locks over those not yet earned, and opens the level whose
 * badge is touched. The opacity of a lock is the only record of whether its level is open: init()
 * sets it and is_open() reads it.
 */
#include "scenes/level_screen.h"

#include "app/globals.h"
#include "app/sounds.h"
#include "engine/engine.h"
#include "levels/level_list.h"
#include "scenes/home_screen.h"

namespace keysneak {

bool Level_Screen::init() {
  if (!Layer::init()) return false;
  engine::services().ads.show_admob_fullscreen();
  set_up_menu();

  add_sprite("level_screen_nrml.png", screen_centre);
  for (int n = 1; n <= level_count(); ++n) {
    level_badges[n] =
        add_sprite("Map_" + std::to_string(n) + ".png", level_entry(n).badge_position);
  }
  // A count that no play can reach opens nothing.
  const int completed = Level < level_count() ? Level : 0;
  for (int n = 1; n < level_count(); ++n) {
    lock_sprites[n] = add_sprite("Lock.png", level_entry(n + 1).lock_position);
    // With ten levels and Level at 3, locks 1 to 3 turn invisible, which opens levels 2 to 4.
    if (n <= completed) lock_sprites[n]->opacity = 0;
  }
  home_badge = add_sprite("level_home.png", {936, 679});
  return true;
}

bool Level_Screen::is_open(int level_number) const {
  // Level 1 has no lock, so it is answered before at(), which would throw for key 0.
  return level_number == 1 || lock_sprites.at(level_number - 1)->opacity == 0;
}

bool Level_Screen::touch_began(const Touch& touch) {
  touch_location = touch.location;
  if (is_touched(home_badge)) {
    engine::scenes().replace_scene(Home_Screen::scene(), engine::Transition::fade);
    sounds::play(sounds::click);
    return true;
  }
  for (const auto& [number, badge] : level_badges) {
    if (!is_touched(badge) || !is_open(number)) continue;
    sounds::play(sounds::click);
    engine::scenes().replace_scene(level_scene(number), engine::Transition::fade);
    // One touch starts at most one level, even where badges overlap; the lowest open number wins.
    break;
  }
  return true;
}

}  // namespace keysneak
