#pragma once

#include "engine/layer.h"

namespace keysneak {

struct LevelEntry {
  engine::Scene* (*scene)();
  // On the map, in design units. The first level has no lock.
  engine::Vec2 badge_position;
  engine::Vec2 lock_position;
};

// Levels are numbered from 1.
int level_count();
const LevelEntry& level_entry(int number);

inline engine::Scene* level_scene(int number) {
  return level_entry(number).scene();
}

}  // namespace keysneak
