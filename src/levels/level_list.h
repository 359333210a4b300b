#pragma once

#include "engine/layer.h"

// The levels in the order of play. Nothing else knows how many there are, or which is which.
namespace keysneak {

class LevelScene;

struct LevelEntry {
  engine::Scene* (*scene)();
  bool (*is)(const LevelScene& level);
  // On the map, in design units. The first level has no lock.
  engine::Vec2 badge_position;
  engine::Vec2 lock_position;
};

// Levels are numbered from 1.
int level_count();
const LevelEntry& level_entry(int number);
int level_number(const LevelScene& level);

// It saves nothing, and has no Next button.
inline bool is_last_level(int number) {
  return number == level_count();
}

inline engine::Scene* level_scene(int number) {
  return level_entry(number).scene();
}

}  // namespace keysneak
