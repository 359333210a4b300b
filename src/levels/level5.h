#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// The first long level, and the first with the ghost.
class Level5 final : public LevelScene, public SceneFactories<Level5> {
 public:
  Level5();
};

}  // namespace keysneak
