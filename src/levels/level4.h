#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// Officers who give without end, after a wait. Four keys.
class Level4 final : public LevelScene, public SceneFactories<Level4> {
 public:
  Level4();
};

}  // namespace keysneak
