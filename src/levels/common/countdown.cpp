/*
 * Takes one from a count of 100 at each timer step, shows it on the dial and, at zero, has the
 * level end as lost.
 */
#include "levels/common/countdown.h"

#include "levels/common/level_scene.h"

namespace keysneak {

using engine::Method;

void Countdown::start() {
  level.timers.schedule(Method{this, &Countdown::level_timer},
                        level.definition.flow.countdown_step);
}

void Countdown::stop() {
  level.timers.unschedule(Method{this, &Countdown::level_timer});
}

int Countdown::stars_earned() const {
  // 71 left earns three stars, 70 two and 30 one.
  if (time_left > 70) return 3;
  return time_left > 30 ? 2 : 1;
}

void Countdown::level_timer(float elapsed) {
  --time_left;
  level.yard.countdown_dial->set_percentage(static_cast<float>(time_left));
  if (time_left == 0) level.ending.level_Game_Over_action(elapsed);
}

}  // namespace keysneak
