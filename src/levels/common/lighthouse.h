#pragma once

#include "levels/common/officer.h"

namespace keysneak {

class LevelScene;

// The warning, and two seconds after it the sweep that can catch the prisoner.
//
// A warning that finds a sweep pending adds none, so sweeps are at least two seconds apart. One
// that finds the end of a blinking pending only adds its blink, and that end darkens the mark. But
// an end that falls due in the warning's own frame runs first: warnings a second apart keep the
// mark lit.
class Lighthouse {
 public:
  explicit Lighthouse(LevelScene& level);

  // If the warnings are running, the time since the last one counts toward the new period.
  void warn_every(float seconds);
  // A sweep that has been announced still comes.
  void stop_warnings();
  void shut_down();

 private:
  void jailier_light_action(float);   // the warning
  void jailier_light_action1(float);  // the end of its blinking
  void light_action(float);           // the sweep

  void sweep_at_officer(const OfficerDefinition& officer);
  void sweep_at_home(float line_angle);
  void sweep_as_before();
  void shine_homeward();
  bool line_meets(const engine::Node* target) const;
  void catch_prisoner();

  LevelScene& level;
  const LighthouseRules& rules;
  float light_interval = 0;
};

}  // namespace keysneak
