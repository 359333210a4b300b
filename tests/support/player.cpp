/*
 * Plays a level in a loop that looks at the screen every 0.05 simulated seconds. It holds one
 * officer while the bars grow, moves to the next when they stop, and lets go around each sweep.
 */
#include "support/player.h"

#include <algorithm>

namespace tests {
namespace {

constexpr double glance = 0.05;

float bars(Game& game) {
  float sum = 0;
  for (const char* image : {"Level_green.png", "Level_orange.png"}) {
    for (const NodeState& bar : game.all(image)) sum += bar.percentage;
  }
  return sum;
}

}  // namespace

bool win_level(Game& game) {
  int officer = 1;
  bool holding = false;
  double sweep_due = -1;
  double last_gain = 0;
  float last_bars = 0;

  while (!game.is_won() && !game.is_lost() && game.key_meter() < 100) {
    game.wait(glance);
    const bool warned = game.node("Level_Exclamation.png").opacity > 0;
    if (warned && game.now() > sweep_due) sweep_due = game.now() + 2;
    const bool danger = game.now() <= sweep_due + glance;

    if (!holding) {
      if (danger) continue;
      game.hold_officer(officer);
      holding = true;
      last_gain = game.now() + 1;  // the walk
      continue;
    }
    const float shown = bars(game);
    // The maximum keeps the second allowed for the walk: pressed at 5 s, an officer is not given
    // up before 6.3 s.
    if (shown != last_bars) last_gain = std::max(last_gain, game.now());
    last_bars = shown;
    // Red bars are not worth their warnings, so they count as no gain.
    const bool spent = game.now() > last_gain + 0.3;
    if (spent) officer = officer % game.officer_count() + 1;
    // Warned at 10 s, it holds on until about 11.3 and presses again only after 12.05.
    if (spent || (danger && game.now() > sweep_due - 0.7)) {
      game.lift();
      holding = false;
    }
  }
  game.lift();
  return game.wait(1).is_won();
}

}  // namespace tests
