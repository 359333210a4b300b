#pragma once

#include <string>
#include <vector>

#include "engine/sprite.h"
#include "levels/common/level_definition.h"

namespace keysneak {

// A police officer in play.
struct Officer {
  // Where the prisoner stands to rob him, in view pixels.
  Vec2 stand_point() const { return sprite->position + Vec2{definition->stand_off, 0}; }

  const OfficerDefinition* definition = nullptr;
  engine::Sprite* sprite = nullptr;
  std::vector<std::string> frames;

  // How far his chain has come.
  PerStage<bool> done;
  PerStage<int> count;  // full bars
  bool locked = false;
};

}  // namespace keysneak
