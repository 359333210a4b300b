#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>

#include "engine/scene_manager.h"

namespace hosts {

// Turns the left mouse button and real fingers into the engine's touches.
class TouchInput {
 public:
  explicit TouchInput(engine::SceneManager& scenes) : scenes_(scenes) {}

  void handle(const SDL_Event& event, platform::Size window_size);
  // For when their ends will not reach us.
  void lift_all();

 private:
  // `place` is in fractions of the window, from its top left.
  void send(engine::TouchPhase phase, std::int64_t finger, platform::Vec2 place);

  engine::SceneManager& scenes_;
  std::map<std::int64_t, platform::Vec2> held_;
};

}  // namespace hosts
