#pragma once

#include "engine/scheduler.h"
#include "levels/common/officer.h"

namespace keysneak {

class LevelScene;

// The stealing: runs the officers' stage chains, flies the keys and fills the key meter.
class Thefts {
 public:
  explicit Thefts(LevelScene& level);

  // The prisoner has arrived at the current officer.
  void progressbar_load();
  // The finger was lifted; the bar that had begun is lost.
  void give_up();
  // The prisoner was caught, or the time is up.
  void break_off(Stages to_stop, Stages to_clear);
  void stop(Stages stages);

 private:
  struct ReleaseCall;

  void green_progrss_update(float) { tick(Stage::green); }
  void orange_progrss_update(float) { tick(Stage::orange); }
  void red_progrss_update(float) { tick(Stage::red); }
  engine::Method<Thefts> update(Stage stage);
  void level_relese_police(int k);

  void tick(Stage stage);
  void take_full_bar(Stage stage);
  void end_stage(Stage stage, const StageRule& rule);
  void take_steps(Steps steps);
  void fly_key(const StageRule& rule);

  void start(Stage stage);
  void stop(Stage stage);
  void clear(Stages stages);
  void park_bar_frame(Vec2 design_point);
  Officer& officer();

  LevelScene& level;
  const TheftRules& rules;
  // In percent.
  PerStage<int> progress;
  int fill_progress = 0;  // the key meter
};

}  // namespace keysneak
