#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// The ghost comes half as often.
class Level6 final : public LevelScene, public SceneFactories<Level6> {
 public:
  Level6();
};

}  // namespace keysneak
