/*
 * Runs a program through the shell once per iteration and reads its output from a pipe: the first
 * line stops the clock, and the rest become counters.
 */
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "benchmarks.h"
#include "hosts/sdl/sdl_support.h"

namespace bench {

void launch(benchmark::State& state, const char* command, bool cold_shaders) {
  using Clock = std::chrono::steady_clock;
  const hosts::Owned<char, SDL_free> folder(SDL_GetBasePath());
  // The quotes close before the command, so in "keysneak-bench-tour all" the shell still splits
  // off "all" as an argument.
  const std::string line = std::string(cold_shaders ? "MESA_SHADER_CACHE_DISABLE=true " : "") +
                           "exec '" + folder.get() + "'" + command;

  for ([[maybe_unused]] auto iteration : state) {
    const Clock::time_point start = Clock::now();
    std::FILE* output = popen(line.c_str(), "r");
    if (!output) throw std::runtime_error("cannot start " + line);

    char word[32];
    const bool shown = std::fgets(word, sizeof word, output);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Ends at the end of output or at a line that is not a name and a number. The 31 leaves room
    // for the terminating null.
    for (double value = 0; std::fscanf(output, "%31s %lf", word, &value) == 2;) {
      state.counters[word] = value;
    }
    if (pclose(output) != 0 || !shown) throw std::runtime_error(line + " failed");
  }
}

}  // namespace bench
