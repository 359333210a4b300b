// Any bytes, as two progress files split at the first zero byte: what the store writes of either,
// or of the two merged, reads back whole, and a merge lowers only what the other file wrote whole.
// Values compare equal just where each of their entries does, however their tables are shared.

#include "platform/store/store_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace platform::store_text;

// Written, then read again: the same values, and nothing unreadable.
void reads_back(const platform::Entries& entries) {
  const std::string text = text_of(entries);
  if (entries.size() == 0 || text.size() > longest) return;
  const Reading again = read(text);
  if (again.damaged || !(again.entries == entries) || text_of(again.entries) != text) std::abort();
}

void compares_as_its_entries(const platform::Entries& one, const platform::Entries& other) {
  if ((one == other) != std::ranges::equal(one, other)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  const Reading first = read(std::string(bytes.substr(0, split)));
  const Reading second =
      read(std::string(split == std::string_view::npos ? "" : bytes.substr(split + 1)));
  const platform::Entries mine = values_of(first);
  reads_back(mine);
  reads_back(values_of(second));
  compares_as_its_entries(mine, values_of(second));
  for (const Merge merge : {Merge::exact, Merge::upward}) {
    const platform::Entries both = merged(mine, mine, second, merge);
    reads_back(both);
    compares_as_its_entries(both, mine);
    compares_as_its_entries(both, values_of(second));
    // Nothing that this game holds is lowered, but by what the other wrote whole. A key of
    // another kind there takes that kind, which has no order with this one's.
    for (const platform::Entry& entry : mine) {
      const std::optional<platform::Value> kept = both.find(entry.key);
      const auto other_kind = [&](const platform::Entries& theirs) {
        const std::optional<platform::Value> value = theirs.find(entry.key);
        return value && value->index() != entry.value.index();
      };
      if (!kept) std::abort();
      if (other_kind(second.entries) || other_kind(second.unended)) continue;
      const bool lowered = platform::higher(entry.value, *kept) != *kept;
      if (lowered && (merge == Merge::upward || !second.entries.find(entry.key))) std::abort();
    }
  }
  reads_back(raised_to(mine, values_of(second)));
  return 0;
}
