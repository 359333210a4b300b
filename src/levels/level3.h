#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// Officers who run out of keys. Four keys.
class Level3 final : public LevelScene, public SceneFactories<Level3> {
 public:
  Level3();
};

}  // namespace keysneak
