/*
 * Stores bool and int values by text key in insertion order, with cheap copies. Each object reads
 * through an immutable table that copies share, a map of values that replace some of its values,
 * and a table of its own for further keys. A key is in only one of the two tables, and positions
 * run through the shared one first. A write goes to the map or the own table, and when too much
 * differs, all is gathered into a single table. Calling share() after a read or merge turns that
 * into the common table for later copies.
 */
#include "platform/entries.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>

namespace platform {
namespace {

std::size_t hash_of(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

}  // namespace

Value higher(const Value& first, const Value& second) {
  return std::visit(
      [&](auto value) -> Value {
        const auto* other = std::get_if<decltype(value)>(&second);
        // Both are held as the same type here, so a bool is compared with a bool and an int with
        // an int. With true and 5 there is no common type, and the first, true, is kept.
        return other ? std::max(value, *other) : value;
      },
      first);
}

std::optional<std::size_t> Entries::Table::find(std::string_view key) const {
  // Without slots the mask in slot_of would wrap round and index an empty vector.
  if (slots_.empty()) return std::nullopt;
  const std::size_t hash = hash_of(key);
  const std::size_t slot = slot_of(key, hash);
  if (slots_[slot] == 0) return std::nullopt;
  return (slots_[slot] & (slots_.size() - 1)) - 1;
}

std::optional<std::size_t> Entries::Table::add(std::string_view key, const Value& value) {
  return add(key, value, hash_of(key));
}

std::optional<std::size_t> Entries::Table::add(std::string_view key, const Value& value,
                                               std::size_t hash) {
  // Three quarters full at most, so that a search soon meets a free slot.
  if ((size() + 1) * 4 > slots_.size() * 3) index(std::max<std::size_t>(16, slots_.size() * 2));
  // The slot is sought only after a possible rebuild, since a new slot count moves the keys. With
  // 16 slots, 12 keys fit, as 12 * 4 is not above 48, and the 13th grows the index to 32.
  const std::size_t slot = slot_of(key, hash);
  if (slots_[slot] != 0) return (slots_[slot] & (slots_.size() - 1)) - 1;
  keys_.append(key);
  // The few texts that a game reads hold far less than the 4 GiB that an end can tell.
  ends_.push_back(static_cast<std::uint32_t>(keys_.size()));
  // Placeholders keep the arrays equally long; replace() then writes the real value and its kind.
  values_.push_back(0);
  bools_.push_back(false);
  replace(size() - 1, value);
  // size() already counts the new key, so this is its position + 1 and cannot be 0, which stands
  // for a free slot.
  slots_[slot] = mark_of(hash) | static_cast<std::uint32_t>(size());
  return std::nullopt;
}

void Entries::Table::prefetch(std::size_t hash) const {
  // This is only a hint to the processor: if the index grows before the key is added, the wrong
  // slot is fetched but the result is the same.
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void Entries::Table::replace(std::size_t position, const Value& value) {
  bools_[position] = std::holds_alternative<bool>(value);
  // A bool is stored as 0 or 1, and bools_ alone tells true from the int 1.
  values_[position] = std::visit([](auto held) { return static_cast<std::int32_t>(held); }, value);
}

void Entries::Table::reserve(std::size_t keys, std::size_t key_bytes) {
  keys_.reserve(key_bytes);
  ends_.reserve(keys);
  values_.reserve(keys);
  bools_.reserve(keys);
  std::size_t slots = 16;
  while (keys * 4 > slots * 3) slots *= 2;
  // The index only grows here. For 100 keys it gets 256 slots, because 400 is above 3 * 128.
  if (slots > slots_.size()) index(slots);
}

bool Entries::Table::same(std::size_t from, const Table& other, std::size_t other_from,
                          std::size_t count) const {
  // The calls to back() below need at least one element.
  if (count == 0) return true;
  const std::size_t start = from == 0 ? 0 : ends_[from - 1];
  const std::size_t other_start = other_from == 0 ? 0 : other.ends_[other_from - 1];
  const auto ends = std::span(ends_).subspan(from, count);
  const auto other_ends = std::span(other.ends_).subspan(other_from, count);
  const auto values = std::span(values_).subspan(from, count);
  const auto bools = bools_.begin() + static_cast<std::ptrdiff_t>(from);
  const auto other_bools = other.bools_.begin() + static_cast<std::ptrdiff_t>(other_from);
  return std::ranges::equal(ends, other_ends,
                            [&](std::size_t end, std::size_t other_end) {
                              // Ends are compared relative to each range's start, since the same
                              // keys may lie at other offsets in the two tables. Once they agree,
                              // the key bytes can be compared as one block.
                              return end - start == other_end - other_start;
                            }) &&
         std::string_view(keys_).substr(start, ends.back() - start) ==
             std::string_view(other.keys_).substr(other_start, other_ends.back() - other_start) &&
         std::ranges::equal(values, std::span(other.values_).subspan(other_from, count)) &&
         std::equal(bools, bools + static_cast<std::ptrdiff_t>(count), other_bools);
}

// The slot count must be a power of two, as the masks rely on it, and greater than the number of
// keys. The keys are known to differ, so each takes the first free slot without a comparison.
void Entries::Table::index(std::size_t slots) {
  slots_.assign(slots, 0);
  const std::size_t last_slot = slots - 1;
  for (std::size_t position = 0; position < size(); ++position) {
    const std::size_t hash = hash_of(key(position));
    std::size_t slot = hash & last_slot;
    while (slots_[slot] != 0) slot = (slot + 1) & last_slot;
    slots_[slot] = mark_of(hash) | static_cast<std::uint32_t>(position + 1);
  }
}

std::uint32_t Entries::Table::mark_of(std::size_t hash) const {
  // With 16 slots, hash 0x1234ABCD starts at slot 13 and has the mark 0x1234ABC0; at position 2
  // the slot holds 0x1234ABC3. The mark depends on the slot count, so marks are made anew whenever
  // the index is rebuilt.
  return static_cast<std::uint32_t>(hash) & ~static_cast<std::uint32_t>(slots_.size() - 1);
}

std::size_t Entries::Table::slot_of(std::string_view key, std::size_t hash) const {
  const std::size_t last_slot = slots_.size() - 1;
  const std::uint32_t mark = mark_of(hash);
  // The search wraps round at the end of the index and stops for certain, because add() and
  // reserve() leave a quarter of the slots free.
  for (std::size_t slot = hash & last_slot;; slot = (slot + 1) & last_slot) {
    const std::uint32_t held = slots_[slot];
    if (held == 0) return slot;
    if ((held & ~last_slot) == mark && this->key((held & last_slot) - 1) == key) return slot;
  }
}

std::optional<Value> Entries::find(std::string_view key) const {
  if (shared_) {
    if (const std::optional<std::size_t> position = shared_->find(key)) {
      return shared_value(*position);
    }
  }
  if (const std::optional<std::size_t> position = added_.find(key)) return added_.value(*position);
  return std::nullopt;
}

void Entries::set(std::string_view key, const Value& value) {
  put(key, value, [](const Value&, const Value& given) { return given; });
}

void Entries::keep_higher(std::string_view key, const Value& value) {
  put(key, value, higher);
}

void Entries::keep_higher(std::span<const Entry> entries) {
  // Adding straight to added_ would store a key a second time if shared_ holds it, so with a
  // shared table each entry takes the way through put().
  if (shared_) {
    for (const Entry& entry : entries) keep_higher(entry.key, entry.value);
    return;
  }
  // A slot is far from the last one looked at: while one is fetched, the others are sought.
  constexpr std::size_t together = 16;
  for (std::size_t first = 0; first < entries.size(); first += together) {
    const std::span<const Entry> some =
        entries.subspan(first, std::min(together, entries.size() - first));
    std::array<std::size_t, together> hashes{};
    for (std::size_t each = 0; each < some.size(); ++each) {
      hashes[each] = hash_of(some[each].key);
      added_.prefetch(hashes[each]);
    }
    // A second pass gives the fetches of the first time to arrive. A key that comes twice in one
    // batch is still found, as the entries are added in turn.
    for (std::size_t each = 0; each < some.size(); ++each) {
      const auto& [key, value] = some[each];
      if (const std::optional<std::size_t> held = added_.add(key, value, hashes[each])) {
        added_.replace(*held, higher(added_.value(*held), value));
      }
    }
  }
}

void Entries::reserve(std::size_t keys, std::size_t key_bytes) {
  added_.reserve(keys, key_bytes);
}

void Entries::share() {
  // With 800 shared keys, 100 changes leave things as they are, and 101 lead to a new table.
  // Without a shared table, one key is enough.
  if ((replaced_.size() + added_.size()) * 8 <= shared_size()) return;
  own_all();
  shared_ = std::make_shared<const Table>(std::move(added_));
  // A moved-from table has no promised contents, so it is replaced by an empty one.
  added_ = Table();
}

Entries::Iterator Entries::begin() const {
  return {this, 0};
}

Entries::Iterator Entries::end() const {
  return {this, size()};
}

bool Entries::operator==(const Entries& other) const {
  if (size() != other.size()) return false;
  // Over the same table, what differs from it tells all.
  if (shared_ == other.shared_) return replaced_ == other.replaced_ && added_ == other.added_;
  // The tables still hold the old values of replaced entries, so only a walk through the iterators
  // sees the current ones.
  if (!replaced_.empty() || !other.replaced_.empty()) return std::ranges::equal(*this, other);
  // Most often the same text read twice: its tables are compared a part at a time.
  for (std::size_t position = 0; position < size();) {
    const Run mine = run_at(position);
    const Run theirs = other.run_at(position);
    // The two may be split at different places. With 6 shared and 4 added keys against 10 shared,
    // the first part is 6 long and the second 4.
    const std::size_t count = std::min(mine.end, theirs.end) - position;
    if (!mine.table->same(mine.from, *theirs.table, theirs.from, count)) return false;
    position += count;
  }
  return true;
}

void Entries::put(std::string_view key, const Value& value,
                  Value (*choose)(const Value&, const Value&)) {
  if (shared_) {
    if (const std::optional<std::size_t> position = shared_->find(key)) {
      const Value chosen = choose(shared_value(*position), value);
      if (shared_->value(*position) == chosen) {
        // A value that is back to the shared one must leave the map, because operator== takes an
        // entry there for a difference.
        replaced_.erase(*position);
      } else {
        replaced_.insert_or_assign(*position, chosen);
      }
      // A value in the map costs many times what it does in a table.
      if (replaced_.size() > shared_->size() / 8) own_all();
      // Going on would add the key to added_ as well, and size() would count it twice.
      return;
    }
  }
  if (const std::optional<std::size_t> held = added_.add(key, value)) {
    added_.replace(*held, choose(added_.value(*held), value));
  }
}

Value Entries::shared_value(std::size_t position) const {
  const auto replaced = replaced_.find(position);
  return replaced == replaced_.end() ? shared_->value(position) : replaced->second;
}

Entries::Run Entries::run_at(std::size_t position) const {
  const std::size_t shared = shared_size();
  if (position < shared) return {shared_.get(), position, shared};
  // from counts within the table, but end counts over all entries.
  return {&added_, position - shared, size()};
}

void Entries::own_all() {
  if (!shared_) return;
  Table all;
  all.reserve(size(), key_bytes());
  // The views in each entry point into the old tables, so those are released only after this loop.
  // It goes in position order, which keeps the order of the keys.
  for (const Entry& entry : *this) all.add(entry.key, entry.value);
  shared_.reset();
  replaced_.clear();
  added_ = std::move(all);
}

// The map iterator stands at the first replacement at or after the position, so a walk needs no
// search for each entry. Changing the entries during a walk can clear the map and leave this
// iterator invalid.
Entries::Iterator::Iterator(const Entries* entries, std::size_t position)
    : entries_(entries), position_(position), replaced_(entries->replaced_.lower_bound(position)) {}

Entry Entries::Iterator::operator*() const {
  const std::size_t shared = entries_->shared_size();
  if (position_ >= shared) {
    const std::size_t added = position_ - shared;
    return {entries_->added_.key(added), entries_->added_.value(added)};
  }
  const Table& table = *entries_->shared_;
  const bool replaced = replaced_ != entries_->replaced_.end() && replaced_->first == position_;
  return {table.key(position_), replaced ? replaced_->second : table.value(position_)};
}

Entries::Iterator& Entries::Iterator::operator++() {
  ++position_;
  // One step is enough, as positions in the map are distinct and the walk moves by one.
  if (replaced_ != entries_->replaced_.end() && replaced_->first < position_) ++replaced_;
  return *this;
}

}  // namespace platform
