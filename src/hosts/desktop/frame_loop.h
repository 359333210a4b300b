#pragma once

#include <chrono>

#include "engine/engine.h"
#include "hosts/desktop/touch_input.h"
#include "hosts/desktop/window.h"

namespace hosts {

// Drives a launched engine from a window's events and the clock.
class FrameLoop {
 public:
  FrameLoop(engine::Engine& engine, Window& window);

  // From then on SIGINT, SIGTERM and SIGHUP end `run`, and a broken pipe ends nothing. SDL would
  // see to the first two, but only once it is set up.
  static void end_on_signals();

  // Until the window is closed or the process is told to end.
  void run();

 private:
  using Clock = std::chrono::steady_clock;

  void handle(const SDL_Event& event);
  void set_in_background(bool in_background);
  void play_frame();
  void wait_for_next_frame();

  engine::Engine& engine_;
  Window& window_;
  TouchInput input_;
  bool in_background_ = false;
  bool closed_ = false;
  Clock::time_point last_frame_ = Clock::now();
  Clock::time_point next_frame_ = last_frame_;
};

}  // namespace hosts
