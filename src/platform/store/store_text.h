#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/entries.h"

// The text of a progress file, one `key=value` a line, and how two games' values come together.
namespace platform::store_text {

// The game writes some sixty bytes, so a file far longer is not its own, and only this much of it
// is read. The game never writes more, so that all it writes is read back.
inline constexpr std::size_t longest = 1024 * 1024;

struct Reading {
  std::string text;
  Entries entries;       // in the order of the lines
  bool damaged = false;  // some line could not be read; an empty text counts too
};

// What can be read of a text. One longer than `longest` was cut short there: only its whole lines
// up to there are read, and it counts as damaged.
Reading read(std::string text);
std::string text_of(const Entries& entries);

// Up to the last line's end: a line that a cut or a kill left short might pass for another value.
std::string_view whole_lines(std::string_view text);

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
Entries merged(const Entries& base, const Entries& mine, const Entries& theirs, Merge merge);
// Each of mine raised to theirs where theirs is higher, and theirs that mine lacks.
Entries raised_to(const Entries& mine, const Entries& theirs);

}  // namespace platform::store_text
