#include <string>

#include "benchmarks.h"
#include "platform/store/store_text.h"

namespace bench {
namespace {

using namespace platform::store_text;

// 64 KiB of the shortest keys there are, each on a line of its own: as many keys as the text can
// hold.
std::string many_keys(int value) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  const std::string line_end = "=" + std::to_string(value) + "\n";
  std::string text;
  for (const char first : letters) text += first + line_end;
  for (const char first : letters) {
    for (const char second : letters) text += std::string{first, second} + line_end;
  }
  for (const char first : letters) {
    for (const char second : letters) {
      for (const char third : letters) {
        if (text.size() + 4 + line_end.size() > 64 * 1024) return text;
        text += std::string{first, second, third} + line_end;
      }
    }
  }
  return text;
}

}  // namespace

void read_store(benchmark::State& state) {
  const std::string text = many_keys(1);
  for ([[maybe_unused]] auto iteration : state) benchmark::DoNotOptimize(read(text));
  state.counters["keys"] = static_cast<double>(read(text).entries.size());
}

void merge_stores(benchmark::State& state) {
  const platform::Entries mine = read(many_keys(1)).entries;
  const Reading theirs = read(many_keys(2));
  for ([[maybe_unused]] auto iteration : state) {
    benchmark::DoNotOptimize(merged(mine, mine, theirs, Merge::exact));
  }
}

}  // namespace bench
