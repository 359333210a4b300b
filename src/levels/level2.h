#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// Brings the orange and red stages and the locks. Three keys.
class Level2 final : public LevelScene, public SceneFactories<Level2> {
 public:
  Level2();
};

}  // namespace keysneak
