/*
 * Drives the simulated game by looking for images: a tap first waits until its image shows, then
 * runs one frame.
 */
#include "run.h"

#include <stdexcept>
#include <string>

#include "app/entry.h"
#include "app/game_application.h"

namespace bench {

hosts::Window open_window() {
  return {keysneak::view_title, engine::View{}.size, keysneak::GameApplication().gl_attributes()};
}

Run::Run(platform::Graphics& graphics, std::optional<int> level)
    : simulation_({.level = level}, graphics, store_, [](double, const hosts::Record&) {}) {}

void Run::wait_for(std::string_view image) {
  // Ten minutes of simulated time, looked at every 0.1 s, so a slow machine does not bring the
  // deadline nearer.
  const double deadline = simulation_.now() + 600;
  while (!simulation_.shows(image)) {
    if (simulation_.now() > deadline) throw std::runtime_error("never saw " + std::string(image));
    wait(0.1);
  }
}

void Run::tap(std::string_view image) {
  wait_for(image);
  simulation_.tap(image, 0);
  step();
}

}  // namespace bench
