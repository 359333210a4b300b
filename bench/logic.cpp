#include "benchmarks.h"
#include "hosts/replay/blind_graphics.h"
#include "run.h"

namespace bench {

void advance_playing(benchmark::State& state) {
  hosts::BlindGraphics graphics(hosts::resource_folder());
  Run run(graphics, 10);
  for ([[maybe_unused]] auto iteration : state) run.step();
}

void advance_paused(benchmark::State& state, double seconds_paused) {
  hosts::BlindGraphics graphics(hosts::resource_folder());
  Run run(graphics, 10);
  run.wait(2);
  run.tap("Level_pause.png");
  run.tap("resume.png");
  run.tap("Level_pause.png");
  run.wait(seconds_paused);
  for ([[maybe_unused]] auto iteration : state) run.step();
}

}  // namespace bench
