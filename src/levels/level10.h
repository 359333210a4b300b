#pragma once

#include "levels/common/level_scene.h"

namespace keysneak {

// Nine officers and the watch, as in level 9, with other chains.
class Level10 final : public LevelScene, public SceneFactories<Level10> {
 public:
  Level10();
};

}  // namespace keysneak
