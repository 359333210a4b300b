#include "platform/store/store_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/parse_number.h"

namespace platform::store_text {
namespace {

constexpr char line_ends[] = "\r\n";

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_key(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Adds the entry of a line that holds one.
bool read_line(std::string_view line, std::vector<Entry>& entries) {
  if (trimmed(line).empty()) return true;

  const std::size_t equals = line.find('=');
  const std::string_view key = trimmed(line.substr(0, equals));
  if (equals == std::string_view::npos || !is_key(key)) return false;

  std::string_view value = trimmed(line.substr(equals + 1));
  if (value == "true" || value == "false") {
    entries.push_back({key, value == "true"});
    return true;
  }
  // A number may have a "+", which from_chars does not take; "+-" stays unreadable.
  if (value.starts_with('+') && !value.starts_with("+-")) value.remove_prefix(1);
  const std::optional<int> number = parse_number<int>(value);
  if (number) entries.push_back({key, *number});
  return number.has_value();
}

// Mine, but where theirs changed a key since the base. A key is never removed, so one that theirs
// lacks was not written there yet, and one that mine lacks comes after mine's, in their order.
Entries merged_values(const Entries& base, const Entries& mine, const Entries& theirs,
                      Merge merge) {
  if (theirs == base) return mine;
  Entries entries = mine;
  // Both are mostly the same file, read twice: their keys come in step, and are seldom looked for.
  Entries::Iterator in_base = base.begin();
  for (const Entry& other : theirs) {
    std::optional<Value> before;
    if (in_base != base.end() && (*in_base).key == other.key) {
      before = (*in_base++).value;
    } else {
      before = base.find(other.key);
    }
    if (before == other.value) continue;
    const std::optional<Value> ours = mine.find(other.key);
    if (ours == before) {
      const bool taken = merge == Merge::exact || !before;
      entries.set(other.key, taken ? other.value : higher(other.value, *before));
    } else {
      entries.set(other.key, ours ? higher(*ours, other.value) : other.value);
    }
  }
  entries.share();
  return entries;
}

}  // namespace

Reading read(std::string text) {
  Reading reading{.text = std::move(text)};
  reading.damaged = reading.text.empty();
  std::string_view rest = reading.text;
  if (rest.size() > longest) {
    reading.damaged = true;
    rest = rest.substr(0, longest);
    // The cut is ours, so its last line says nothing.
    rest = rest.substr(0, rest.find_last_of(line_ends) + 1);
  }
  // A line holds a key at most, and "=" and a value beside it. The lines of old editors, which end
  // at "\r" alone, only take longer.
  const auto line_count = static_cast<std::size_t>(std::ranges::count(rest, '\n'));
  reading.entries.reserve(line_count, rest.size() - std::min(rest.size(), line_count * 3));
  // Many at a time, which is faster.
  std::vector<Entry> lines;
  const auto take_lines = [&](Entries& entries) {
    entries.keep_higher(lines);
    lines.clear();
  };
  while (!rest.empty()) {
    const auto line_end = std::ranges::find_if(rest, [](char c) { return c == '\n' || c == '\r'; });
    if (line_end == rest.end()) {
      take_lines(reading.entries);
      // Unreadable, it may be a cut in a key: what comes before is still whole.
      read_line(rest, lines);
      take_lines(reading.unended);
      break;
    }
    const auto end = static_cast<std::size_t>(line_end - rest.begin());
    if (!read_line(rest.substr(0, end), lines)) reading.damaged = true;
    if (lines.size() == 256) take_lines(reading.entries);
    // The "\n" of a "\r\n" ends an empty line, which holds nothing.
    rest.remove_prefix(end + 1);
  }
  take_lines(reading.entries);
  reading.entries.share();
  return reading;
}

bool unreadable(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    // The last line may have no end.
    const std::size_t end = std::min(text.find_first_of(line_ends), text.size());
    const std::string_view line = text.substr(0, end);
    std::vector<Entry> entries;
    if (trimmed(line.substr(0, line.find('='))).ends_with(key) && !read_line(line, entries)) {
      return true;
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return false;
}

std::string text_of(const Entries& entries) {
  std::string text;
  for (const Entry& entry : entries) {
    text += entry.key;
    text += '=';
    if (const bool* value = std::get_if<bool>(&entry.value)) {
      text += *value ? "true" : "false";
    } else {
      char number[16];
      text.append(number, std::to_chars(number, std::end(number), std::get<int>(entry.value)).ptr);
    }
    text += '\n';
  }
  return text;
}

Entries values_of(const Reading& reading) {
  return reading.unended.size() == 0 ? reading.entries
                                     : raised_to(reading.entries, reading.unended);
}

Entries merged(const Entries& base, const Entries& mine, const Reading& theirs, Merge merge) {
  Entries both = merged_values(base, mine, theirs.entries, merge);
  if (theirs.unended.size() == 0) return both;
  return raised_to(both, theirs.unended);
}

Entries raised_to(const Entries& mine, const Entries& theirs) {
  return merged_values(mine, mine, theirs, Merge::upward);
}

}  // namespace platform::store_text
