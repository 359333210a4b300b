#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// Nine officers, and the watch.
class Level9 final : public LevelScene, public SceneFactories<Level9> {
 public:
  Level9();
};

}  // namespace keysneak
