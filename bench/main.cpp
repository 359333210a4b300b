// Holds the game to its targets of speed and memory, and exits with 1 if it misses one. They are
// ratios within one run, so they mean the same on any machine. Without a display:
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/keysneak-bench
// The instructions of drawing, which machines' load does not sway, are counted apart:
//   bench/count-drawing.sh build

#include <cstdio>
#include <map>
#include <string>

#include "benchmarks.h"
#include "hosts/sdl/sdl_support.h"
#include "window.h"

namespace bench {
namespace {

void register_benchmarks(SDL_Renderer* renderer) {
  using benchmark::RegisterBenchmark;
  const auto repeat = [](auto* benchmark, int repetitions, int iterations) {
    return benchmark->Repetitions(repetitions)->Iterations(iterations)->DisplayAggregatesOnly();
  };

  // A software renderer fills its pixels on other threads.
  for (auto* drawing : {RegisterBenchmark("draw/game", draw_as_the_game, renderer),
                        RegisterBenchmark("draw/plain", draw_plainly, renderer)}) {
    repeat(drawing, 5, 40)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
  }
  // A fixed half minute, since each iteration moves the game on.
  for (auto* logic : {RegisterBenchmark("logic/playing", advance_playing),
                      RegisterBenchmark("logic/paused", advance_paused, 0),
                      RegisterBenchmark("logic/paused_10_min", advance_paused, 600)}) {
    repeat(logic, 15, 1800)->Unit(benchmark::kMicrosecond);
  }
  for (auto* store : {RegisterBenchmark("store/read", read_store),
                      RegisterBenchmark("store/merge", merge_stores)}) {
    repeat(store, 5, 20)->Unit(benchmark::kMillisecond);
  }
  // Each in a process of its own, whose peak memory is the file's alone.
  for (auto* big_store :
       {RegisterBenchmark("store/big_read", launch, "keysneak-bench-store read", false),
        RegisterBenchmark("store/big_save", launch, "keysneak-bench-store", false)}) {
    repeat(big_store, 3, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  // Cold, the graphics driver compiles its shaders afresh, as on a first start.
  for (auto* start :
       {RegisterBenchmark("launch/game", launch, "keysneak-bench-tour", false),
        RegisterBenchmark("launch/bare", launch, "keysneak-bench-bare", false),
        RegisterBenchmark("launch/reference", launch, "keysneak-bench-reference", false),
        RegisterBenchmark("launch/game_cold", launch, "keysneak-bench-tour", true),
        RegisterBenchmark("launch/reference_cold", launch, "keysneak-bench-reference", true)}) {
    repeat(start, 7, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  repeat(RegisterBenchmark("tour", launch, "keysneak-bench-tour all", false), 1, 1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

// Prints the median of each benchmark, and keeps its figures under names like "draw/game cpu".
class Medians final : public benchmark::ConsoleReporter {
 public:
  Medians() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.repetitions > 1 && run.aggregate_name != "median") continue;
      ConsoleReporter::ReportRuns({run});
      const std::string prefix = run.run_name.function_name + ' ';
      const double units_per_second = benchmark::GetTimeUnitMultiplier(run.time_unit);
      figures[prefix + "cpu"] = run.GetAdjustedCPUTime() / units_per_second;
      figures[prefix + "time"] = run.GetAdjustedRealTime() / units_per_second;
      for (const auto& [name, counter] : run.counters) figures[prefix + name] = counter;
    }
  }

  std::map<std::string, double> figures;
};

struct Target {
  const char* figure;
  const char* yardstick;
  double highest_ratio;
};

// Where the aim is "no more than before", the excess over 1 allows for noise.
constexpr Target targets[] = {
    // Instructions, which bench/count-drawing.sh counts, are held to 0.6.
    {"draw/game cpu", "draw/plain cpu", 0.68},
    {"logic/playing cpu", "draw/game cpu", 0.001},
    {"logic/paused_10_min cpu", "logic/paused cpu", 1.1},
    {"launch/game time", "launch/bare time", 1.5},
    // A window made as the game's, whose first frame needs the same drawing programs.
    {"launch/game time", "launch/reference time", 1.2},
    {"launch/game_cold time", "launch/reference_cold time", 1.1},
    {"tour peak_MiB", "launch/bare peak_MiB", 1.7},
    {"tour restarted_MiB", "tour peak_MiB", 1.01},
    // The longest frame of an entry into a level, against the median frame of its fade.
    {"tour map_first_longest_ms", "tour map_first_median_ms", 3},
    {"tour map_again_longest_ms", "tour map_again_median_ms", 3},
    {"tour loading_first_longest_ms", "tour loading_first_median_ms", 3},
    {"tour loading_again_longest_ms", "tour loading_again_median_ms", 3},
    // A progress file of 16 MiB, opened and saved, against reading it once: within 1.5 s and
    // 160 MB where that takes some 15 ms and 20 MiB.
    {"store/big_save ms", "store/big_read ms", 100},
    {"store/big_save peak_MiB", "store/big_read peak_MiB", 8},
};

bool judge(const std::string& what, double value, double highest) {
  const bool met = value <= highest;
  std::printf("%-58s %9.3g  at most %-6g %s\n", what.c_str(), value, highest,
              met ? "met" : "MISSED");
  return met;
}

bool meets_targets() {
  const hosts::Window window = open_window();
  hosts::give_back_freed_images();  // as the game does
  register_benchmarks(window.renderer());
  Medians medians;
  benchmark::RunSpecifiedBenchmarks(&medians);

  std::puts("");
  // Filtering rounds a little differently in a trimmed texture.
  bool met =
      judge("difference between the pictures, of 255", picture_difference(window.renderer()), 3);
  const auto& figures = medians.figures;
  for (const auto& [figure, yardstick, highest_ratio] : targets) {
    if (!figures.contains(figure) || !figures.contains(yardstick)) continue;  // filtered out
    met &= judge(std::string(figure) + " : " + yardstick,
                 figures.at(figure) / figures.at(yardstick), highest_ratio);
  }
  return met;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  // Taking turns spreads the machine's changing load over both sides of each ratio.
  std::string take_turns = "--benchmark_enable_random_interleaving";
  std::vector<char*> arguments(argv, argv + argc);
  arguments.insert(arguments.begin() + 1, take_turns.data());
  int count = argc + 1;
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 2;

  try {
    return bench::meets_targets() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "keysneak-bench: %s\n", error.what());
    return 2;
  }
}
