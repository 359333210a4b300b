#pragma once

#include <optional>
#include <string_view>

#include "hosts/desktop/window.h"
#include "hosts/replay/simulation.h"
#include "platform/memory_store.h"

namespace bench {

// The same that the game opens.
hosts::Window open_window();

// The game from an empty store, on a simulated clock and without sound.
class Run {
 public:
  explicit Run(platform::Graphics& graphics, std::optional<int> level = {});

  engine::Engine& engine() { return simulation_.engine(); }
  void step() { simulation_.run_frame(); }
  void wait(double seconds) { simulation_.run_until(simulation_.now() + seconds); }

  // These throw if what they look for does not come.
  void wait_for(std::string_view image);
  void tap(std::string_view image);

 private:
  platform::MemoryStore store_;
  hosts::Simulation simulation_;
};

}  // namespace bench
