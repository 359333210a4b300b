#pragma once

#include <map>

#include "scenes/game_layer.h"

namespace keysneak {

// The map on which the player picks a level.
class Level_Screen final : public GameLayer, public SceneFactories<Level_Screen> {
 public:
  bool init() override;
  bool touch_began(const Touch& touch) override;

 private:
  bool is_open(int level_number) const;

  std::map<int, Sprite*> level_badges;  // by level number
  std::map<int, Sprite*> lock_sprites;  // lock n covers badge n + 1, until level n is completed
  Sprite* home_badge = nullptr;
};

}  // namespace keysneak
