#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// The watch takes the ghost's place.
class Level8 final : public LevelScene, public SceneFactories<Level8> {
 public:
  Level8();
};

}  // namespace keysneak
