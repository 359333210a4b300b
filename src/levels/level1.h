#pragma once

#include <array>

#include "levels/common/level_scene.h"

namespace keysneak {

// The first lesson: three officers, green stages only, two keys.
class Level1 final : public LevelScene, public SceneFactories<Level1> {
 public:
  Level1();

 private:
  bool accepts_officer(int k) const override;
  void record_officer(int k) override;
  void forget_officer() override;

  // By number, from 1. This level remembers every officer touched since the prisoner left home.
  std::array<bool, 4> at_police{};
};

}  // namespace keysneak
