#pragma once

#include <string>
#include <vector>

#include "platform/memory_store.h"

// The text of a progress file, one `key=value` a line, and how two games' values come together.
namespace platform::store_text {

using Entry = MemoryStore::Entry;
using Value = MemoryStore::Value;

// The game writes some sixty bytes, so a file far longer is not its own.
inline constexpr std::size_t longest = 64 * 1024;

struct Reading {
  std::string text;
  std::vector<Entry> entries;  // in the order of the lines
  bool damaged = false;        // some line could not be read; an empty text counts too
};

// What can be read of a text of at most `longest` bytes; a text of that length was cut short.
Reading read(std::string text);
std::string text_of(const std::vector<Entry>& entries);

enum class Merge {
  // Whatever another game changed is taken in: what it saved under the same lock is all there is.
  exact,
  // Another game's lowered value is not taken in. Without a lock, a draft of another game that
  // misses what was saved meanwhile may stand in the file for a moment.
  upward,
};
// For each key, the value from `mine` or `theirs`, whichever changed it since `base`, and the
// higher where both did (true above false). A key that `theirs` lacks keeps mine: keys are never
// removed.
std::vector<Entry> merged(const std::vector<Entry>& base, const std::vector<Entry>& mine,
                          const std::vector<Entry>& theirs, Merge merge);

}  // namespace platform::store_text
