#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// The last level.
class Level10 final : public LevelScene, public SceneFactories<Level10> {
 public:
  Level10();
};

}  // namespace keysneak
