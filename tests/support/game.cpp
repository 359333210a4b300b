/*
 * Turns a test's touches and waits into calls on a simulated game, and logs what it sends back.
 * Touches go straight to the engine's scenes, while time passes only when the simulation is told
 * to run on. The simulation's callback appends to one timed list, which a test can drain piece by
 * piece or search as a whole.
 */
#include "support/game.h"

#include <algorithm>
#include <stdexcept>

#include "hosts/sdl/sdl_support.h"

namespace tests {

using engine::TouchPhase;

WatchedGraphics::WatchedGraphics(bool harmless_sweeps)
    : BlindGraphics(hosts::resource_folder()), harmless_sweeps_(harmless_sweeps) {}

// The request is noted before any replacement, so a sizeless line still counts as loaded.
std::unique_ptr<platform::Image> WatchedGraphics::load_image(const std::string& file) {
  loaded.push_back(file);
  if (harmless_sweeps_ && file == "line.png") {
    return std::make_unique<platform::Image>(platform::Size{});
  }
  return BlindGraphics::load_image(file);
}

// The simulation is the last member declared, so the event list, store and graphics exist before
// it and outlive it.
Game::Game(const hosts::Setup& setup, const Options& options)
    : graphics_(options.harmless_sweeps),
      simulation_(setup, options.graphics ? *options.graphics : graphics_,
                  options.store ? *options.store : own_store_,
                  [this](double seconds, const hosts::Record& record) {
                    std::string text;
                    for (const std::string& field : record) text += field + ' ';
                    text.pop_back();
                    events_.emplace_back(seconds, text);
                  }) {}

Game& Game::at(double seconds) {
  simulation_.run_until(seconds);
  return *this;
}

Game& Game::wait_for(const std::string& image) {
  // The deadline is in simulated seconds. An image already in view costs no time; otherwise the
  // game advances in steps of 0.1 s.
  for (const double deadline = now() + 600; !shows(image); wait(0.1)) {
    if (now() > deadline) throw std::runtime_error("never saw " + image);
  }
  return *this;
}

void Game::press(Vec2 point, int finger) {
  engine().scenes().touch(TouchPhase::began, {finger, fingers_[finger] = point});
}

void Game::drag(Vec2 point, int finger) {
  engine().scenes().touch(TouchPhase::moved, {finger, fingers_[finger] = point});
}

// Ends the touch at the finger's last pressed or dragged point, which is why both of those record
// it.
void Game::lift(int finger) {
  engine().scenes().touch(TouchPhase::ended, {finger, fingers_[finger]});
}

// His image changes, but he is always drawn right after the jail gate.
NodeState Game::prisoner() {
  const std::vector<NodeState> states = nodes();
  const auto gate = std::ranges::find_if(states, [](const NodeState& node) {
    return node.image == "Level_close_gate.png" || node.image == "Level_open_gate.png";
  });
  // Without a gate the index is one past the size, so at() throws.
  return states.at(gate - states.begin() + 1);
}

// Only an index moves on; the events stay for times_of.
std::vector<std::string> Game::take_events() {
  std::vector<std::string> texts;
  while (events_taken_ < events_.size()) texts.push_back(events_[events_taken_++].second);
  return texts;
}

std::vector<double> Game::times_of(const std::string& event) const {
  std::vector<double> times;
  for (const auto& [time, text] : events_) {
    if (text.starts_with(event)) times.push_back(time);
  }
  return times;
}

// For 3 levels, stores 3 as completed and 4 as current.
platform::MemoryStore store_after(int levels) {
  platform::MemoryStore store;
  store.set_bool("isRunMoreThanOnce", true);
  store.set_int("Get_Level", levels);
  store.set_int("Get_Current_Level", levels + 1);
  return store;
}

}  // namespace tests
