#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/layer.h"

namespace engine {

enum class TouchPhase { began, moved, ended };

// Offers each new touch to a scene's layers from the top down, and sends the rest of it to those
// that took it. Each finger is a touch of its own.
class TouchDispatcher {
 public:
  void dispatch(Scene& scene, TouchPhase phase, const Touch& touch);
  // Must come before the scene goes: the touches under way then reach nobody.
  void forget_touches() { takers_.clear(); }

 private:
  void begin(Scene& scene, const Touch& touch);

  std::map<std::int64_t, std::vector<Layer*>> takers_;
};

}  // namespace engine
