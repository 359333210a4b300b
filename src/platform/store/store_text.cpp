#include "platform/store/store_text.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/parse_number.h"

namespace platform::store_text {
namespace {

constexpr char blanks[] = " \t";
constexpr char line_ends[] = "\r\n";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

bool is_key(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Of two values that may be absent, the higher; absent is below all.
std::optional<Value> highest(const Value* first, const Value* second) {
  if (!first || !second) return first ? *first : second ? std::optional(*second) : std::nullopt;
  return higher(*first, *second);
}

bool read_line(std::string_view line, Entries& entries) {
  if (trimmed(line).empty()) return true;

  const std::size_t equals = line.find('=');
  const std::string key(trimmed(line.substr(0, equals)));
  if (equals == std::string_view::npos || !is_key(key)) return false;

  std::string_view value = trimmed(line.substr(equals + 1));
  if (value == "true" || value == "false") {
    entries.keep_higher(key, value == "true");
    return true;
  }
  if (value.size() > 1 && value[0] == '+' && std::isdigit(static_cast<unsigned char>(value[1]))) {
    value.remove_prefix(1);
  }
  const std::optional<int> number = parse_number<int>(value);
  if (number) entries.keep_higher(key, *number);
  return number.has_value();
}

Entries merged_values(const Entries& base, const Entries& mine, const Entries& theirs,
                      Merge merge) {
  const auto pick = [&](const std::string& key) -> std::optional<Value> {
    const Value* before = base.find(key);
    const Value* ours = mine.find(key);
    const Value* other = theirs.find(key);
    const auto same = [](const Value* one, const Value* another) {
      return one ? another && *one == *another : !another;
    };
    const auto value = [](const Value* one) { return one ? std::optional(*one) : std::nullopt; };
    // A key is never removed, so one that the file lacks was not written there yet.
    if (!other || same(other, before)) return value(ours);
    if (same(ours, before)) return merge == Merge::exact ? value(other) : highest(other, before);
    return highest(ours, other);
  };
  Entries entries;
  const auto take = [&](const Entry& entry) {
    if (entries.find(entry.key)) return;
    if (const std::optional<Value> value = pick(entry.key)) entries.set(entry.key, *value);
  };
  std::ranges::for_each(mine, take);
  std::ranges::for_each(theirs, take);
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
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of(line_ends);
    if (end == std::string_view::npos) {
      // Unreadable, it may be a cut in a key: what comes before is still whole.
      read_line(rest, reading.unended);
      break;
    }
    if (!read_line(rest.substr(0, end), reading.entries)) reading.damaged = true;
    rest.remove_prefix(rest.substr(end).starts_with("\r\n") ? end + 2 : end + 1);
  }
  return reading;
}

bool unreadable(std::string_view text, std::string_view key) {
  for (std::size_t end = 0; !text.empty(); text.remove_prefix(std::min(end + 1, text.size()))) {
    end = text.find_first_of(line_ends);
    const std::string_view line = text.substr(0, end);
    Entries entries;
    if (trimmed(line.substr(0, line.find('='))).ends_with(key) && !read_line(line, entries)) {
      return true;
    }
  }
  return false;
}

std::string text_of(const Entries& entries) {
  std::ostringstream text;
  text << std::boolalpha;
  for (const Entry& entry : entries) {
    std::visit([&](auto value) { text << entry.key << '=' << value << '\n'; }, entry.value);
  }
  return text.str();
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
