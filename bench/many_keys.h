#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace bench {

// The shortest keys there are, one after another, each on a line of its own with `value`, for as
// long as the text stays within `bytes`, counting the `written` bytes before it: as many keys as
// a text of that length can hold.
inline void write_many_keys(std::ostream& out, std::size_t written, std::size_t bytes, int value) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  const std::string line_end = "=" + std::to_string(value) + "\n";
  std::string key(1, letters.front());
  while (written + key.size() + line_end.size() <= bytes) {
    out << key << line_end;
    written += key.size() + line_end.size();
    // The next, as in counting; after the last of a length, the first of the next.
    std::size_t place = key.size();
    while (place > 0 && key[place - 1] == letters.back()) key[--place] = letters.front();
    if (place == 0) {
      key.insert(0, 1, letters.front());
    } else {
      key[place - 1] = letters[letters.find(key[place - 1]) + 1];
    }
  }
}

}  // namespace bench
