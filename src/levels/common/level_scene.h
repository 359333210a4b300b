#pragma once

#include <map>
#include <memory>

#include "levels/common/countdown.h"
#include "levels/common/ending.h"
#include "levels/common/level_definition.h"
#include "levels/common/lighthouse.h"
#include "levels/common/officer.h"
#include "levels/common/pause.h"
#include "levels/common/power.h"
#include "levels/common/thefts.h"
#include "levels/common/walks.h"
#include "levels/common/yard.h"
#include "levels/level_list.h"
#include "scenes/game_layer.h"

namespace keysneak {

// The one game that every level plays, each from its own definition. This class takes the touches;
// the members below do the rest, driven by timers and actions, and reach each other through it.
class LevelScene : public GameLayer {
 public:
  bool init() final;
  void entered() final;
  bool touch_began(const Touch& touch) final;
  void touch_ended(const Touch& touch) final;

  void animate_officers();
  void freeze_officers();
  bool has_ended() const { return level_completed || game_over; }
  int number() const { return level_number(*this); }

  // The buttons that leave the level.
  void level_Home_Method();
  void level_Refresh_Method();
  void Level_Next_Method();

  const LevelDefinition& definition;
  Yard yard;
  std::map<int, Officer> police;  // by number, from 1

  int current_police = 0;  // whom the prisoner is at or sneaking to; 0 at home or on the way there
  bool character_ready = false;
  bool character_caught = false;
  bool level_completed = false;
  bool game_over = false;

  Walks walks{*this};
  Thefts thefts{*this};
  Lighthouse lighthouse{*this};
  Countdown countdown{*this};
  std::unique_ptr<Power> power = make_power(*this);
  Pause pause{*this};
  Ending ending{*this};

 protected:
  // The definition must outlive the level.
  explicit LevelScene(const LevelDefinition& definition) : definition(definition) {}

  // How the level keeps track of where the prisoner is.
  virtual bool accepts_officer(int /*k*/) const { return true; }
  virtual void record_officer(int k) { current_police = k; }
  virtual void forget_officer() { current_police = 0; }

 private:
  void preload_images();
  void hold(const std::string& file);
  void level_Init_Character(float);
  void Level_Police_animation(int k);
  void rob_officer(int k);
  void progress_sound(float);
  bool theft_under_way() const;

  std::vector<engine::TexturePtr> late_textures;
};

}  // namespace keysneak
