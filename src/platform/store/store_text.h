#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/entries.h"

// The text of a progress file, one `key=value` a line, and how two games' values come together.
namespace platform::store_text {

// The game writes some sixty bytes, so a file far longer is not its own: only this much of it is
// read, and no longer text is written.
inline constexpr std::size_t longest = 16 * 1024 * 1024;

struct Reading {
  std::string text;
  Entries entries;  // of its whole lines, in their order
  // Of a last line without its end. Every text that a game writes ends with one, so this may be a
  // read cut short, in the middle of a number: it can only raise a value.
  Entries unended;
  bool damaged = false;  // some whole line could not be read; an empty text counts too
};

// What can be read of a text. A line ends at "\n", "\r\n" or a lone "\r". One longer than
// `longest` was cut short there: only its whole lines up to there are read, and it counts as
// damaged.
Reading read(std::string text);
// Whether a line of the text is meant for the key but cannot be read.
bool unreadable(std::string_view text, std::string_view key);
std::string text_of(const Entries& entries);
// What a reading tells: its whole lines, raised by an unended one.
Entries values_of(const Reading& reading);

enum class Merge {
  // Whatever another game changed is taken in: what it saved under the same lock is all there is.
  exact,
  // Another game's lowered value is not taken in. Without a lock, a draft of another game that
  // misses what was saved meanwhile may stand in the file for a moment.
  upward,
};
// For each key, the value from `mine` or `theirs`, whichever changed it since `base`, and the
// higher where both did (true above false). A key that `theirs` lacks keeps mine: keys are never
// removed. Their unended line only raises.
Entries merged(const Entries& base, const Entries& mine, const Reading& theirs, Merge merge);
// Each of mine raised to theirs where theirs is higher, and theirs that mine lacks.
Entries raised_to(const Entries& mine, const Entries& theirs);

}  // namespace platform::store_text
