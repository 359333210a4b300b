#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// The ghost ends with the touch, and the beam no longer turns away from the jail door by itself.
class Level7 final : public LevelScene, public SceneFactories<Level7> {
 public:
  Level7();
};

}  // namespace keysneak
