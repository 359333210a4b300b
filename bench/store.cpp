/*
 * Times reading and merging progress texts in memory, which are built before the clock starts.
 */
#include <sstream>
#include <string>

#include "benchmarks.h"
#include "many_keys.h"
#include "platform/store/store_text.h"

namespace bench {
namespace {

using namespace platform::store_text;

// 64 KiB of keys, as many as the text can hold.
std::string many_keys(int value) {
  std::ostringstream text;
  // The first lines take four bytes each, "a=1" and its newline, until the 63 keys of one
  // character are used up.
  write_many_keys(text, 0, 64 * 1024, value);
  return text.str();
}

}  // namespace

void read_store(benchmark::State& state) {
  const std::string text = many_keys(1);
  for ([[maybe_unused]] auto iteration : state) benchmark::DoNotOptimize(read(text));
  state.counters["keys"] = static_cast<double>(read(text).entries.size());
}

void merge_stores(benchmark::State& state) {
  const platform::Entries mine = read(many_keys(1)).entries;
  // The same keys as in mine, with 2 for 1, so the two sides differ in every value.
  const Reading theirs = read(many_keys(2));
  for ([[maybe_unused]] auto iteration : state) {
    benchmark::DoNotOptimize(merged(mine, mine, theirs, Merge::exact));
  }
}

}  // namespace bench
