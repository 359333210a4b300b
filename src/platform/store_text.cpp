/*
 * Turns the text of a progress file into entries and back, and joins three sets of entries into
 * one. read() goes line by line and keeps what it can, marking the rest as damage instead of
 * failing. merged() compares both sides with their common base, key by key. Both settle rival
 * values through higher(), so a doubled key and a double change follow the same rule.
 */
#include "platform/store_text.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/parse_number.h"

namespace platform::store_text {
namespace {

constexpr char blanks[] = " \t";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

bool is_key(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// The pointer leads into `entries`, so it holds only until that vector changes; null means the key
// is absent.
const Value* find(const std::vector<Entry>& entries, const std::string& key) {
  const auto entry = std::ranges::find(entries, key, &Entry::key);
  return entry == entries.end() ? nullptr : &entry->value;
}

// Of two values of a kind, the higher, true above false; of two kinds, the first.
Value higher(const Value& first, const Value& second) {
  return std::visit(
      [&](auto value) -> Value {
        // get_if gives null when `second` holds the other kind, and then the first value stands: 3
        // against true stays 3.
        const auto* other = std::get_if<decltype(value)>(&second);
        return other ? std::max(value, *other) : value;
      },
      first);
}

// Of two values that may be absent, the higher; absent is below all.
std::optional<Value> highest(const Value* first, const Value* second) {
  if (!first || !second) return first ? *first : second ? std::optional(*second) : std::nullopt;
  return higher(*first, *second);
}

// A key that stands twice counts its higher value.
void put(std::vector<Entry>& entries, const std::string& key, Value value) {
  const auto entry = std::ranges::find(entries, key, &Entry::key);
  if (entry == entries.end()) {
    entries.push_back({key, value});
  } else {
    entry->value = higher(entry->value, value);
  }
}

bool read_line(std::string_view line, std::vector<Entry>& entries) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (trimmed(line).empty()) return true;

  const std::size_t equals = line.find('=');
  // Without an equals sign substr takes the whole line, which the next test then refuses.
  const std::string key(trimmed(line.substr(0, equals)));
  if (equals == std::string_view::npos || !is_key(key)) return false;

  std::string_view value = trimmed(line.substr(equals + 1));
  if (value == "true" || value == "false") {
    put(entries, key, value == "true");
    return true;
  }
  // One plus is dropped only before a digit: `+7` is read as 7, while `+-7` reaches parse_number
  // whole.
  if (value.size() > 1 && value[0] == '+' && std::isdigit(static_cast<unsigned char>(value[1]))) {
    value.remove_prefix(1);
  }
  const std::optional<int> number = parse_number<int>(value);
  if (number) put(entries, key, *number);
  return number.has_value();
}

}  // namespace

Reading read(std::string text) {
  // The reading keeps the text as it came; only the local copy is cut below.
  Reading reading{text, {}, text.empty()};
  if (text.size() >= longest) {
    reading.damaged = true;
    // With no line break at all, rfind gives npos, npos + 1 wraps to 0, and nothing is left to
    // parse.
    text.resize(text.rfind('\n') + 1);  // half a number would pass for a whole one
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!read_line(line, reading.entries)) reading.damaged = true;
  }
  return reading;
}

std::string text_of(const std::vector<Entry>& entries) {
  std::ostringstream text;
  // Without this, true would be written as 1 and come back as a number.
  text << std::boolalpha;
  for (const Entry& entry : entries) {
    std::visit([&](auto value) { text << entry.key << '=' << value << '\n'; }, entry.value);
  }
  return text.str();
}

// With a base of 3, mine 5 and theirs 4, both have changed and 5 wins. With mine still 3, theirs
// is taken.
std::vector<Entry> merged(const std::vector<Entry>& base, const std::vector<Entry>& mine,
                          const std::vector<Entry>& theirs, Merge merge) {
  const auto pick = [&](const std::string& key) -> std::optional<Value> {
    const Value* before = find(base, key);
    const Value* ours = find(mine, key);
    const Value* other = find(theirs, key);
    const auto same = [](const Value* one, const Value* another) {
      return one ? another && *one == *another : !another;
    };
    const auto value = [](const Value* one) { return one ? std::optional(*one) : std::nullopt; };
    // A key is never removed, so one that the file lacks was not written there yet.
    if (!other || same(other, before)) return value(ours);
    // Only the other side changed. If it went from 5 to 3, exact gives 3, while upward sets it
    // against the base and keeps 5.
    if (same(ours, before)) return merge == Merge::exact ? value(other) : highest(other, before);
    return highest(ours, other);
  };
  std::vector<Entry> entries;
  const auto take = [&](const Entry& entry) {
    // A key already taken was settled from all three sets, so meeting it again in `theirs` adds
    // nothing. The result has my keys in their order, then those only the other side has.
    if (find(entries, entry.key)) return;
    if (const std::optional<Value> value = pick(entry.key)) entries.push_back({entry.key, *value});
  };
  std::ranges::for_each(mine, take);
  std::ranges::for_each(theirs, take);
  return entries;
}

}  // namespace platform::store_text
