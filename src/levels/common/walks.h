#pragma once

#include <functional>

#include "engine/actions.h"

namespace keysneak {

class LevelScene;

// The prisoner's ways across the yard. Each takes the same time, however far it is.
class Walks {
 public:
  static constexpr float sneak_seconds = 1;
  static constexpr float escape_seconds = 1;

  explicit Walks(LevelScene& level) : level(level) {}

  // He goes on tiptoeing on the spot once he is there.
  void sneak_to(engine::Vec2 stand_point, std::function<void()> on_arrival);
  void run_home();
  void escape(std::function<void()> on_arrival);
  // He stays where he is, as he is, and does not arrive.
  void freeze();

 private:
  void charcter_walking_animation();
  void charcter_Back_walking_animation();
  void stop_charcter_action();
  engine::ActionList& prisoner_actions();

  LevelScene& level;
  engine::ActionId sneak{};
};

}  // namespace keysneak
