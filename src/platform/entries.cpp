#include "platform/entries.h"

#include <algorithm>
#include <bit>
#include <functional>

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
        return other ? std::max(value, *other) : value;
      },
      first);
}

std::string_view Entries::Table::key(std::size_t position) const {
  const std::size_t start = position == 0 ? 0 : ends_[position - 1];
  return std::string_view(keys_).substr(start, ends_[position] - start);
}

Value Entries::Table::value(std::size_t position) const {
  if (bools_[position]) return values_[position] != 0;
  return values_[position];
}

std::optional<std::size_t> Entries::Table::find(std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t hash = hash_of(key);
  const std::size_t last_slot = slots_.size() - 1;
  const auto positions = static_cast<std::uint32_t>(last_slot);
  const std::uint32_t mark = static_cast<std::uint32_t>(hash) & ~positions;
  for (std::size_t slot = hash & last_slot;; slot = (slot + 1) & last_slot) {
    const std::uint32_t held = slots_[slot];
    if (held == 0) return std::nullopt;
    if ((held & ~positions) != mark) continue;
    const std::size_t position = (held & positions) - 1;
    if (this->key(position) == key) return position;
  }
}

void Entries::Table::add(std::string_view key, const Value& value) {
  // Three quarters full at most, so that a search soon meets a free slot.
  if ((size() + 1) * 4 > slots_.size() * 3) index(std::max<std::size_t>(16, slots_.size() * 2));
  keys_.append(key);
  // A text that is read holds at most 16 MiB, far from what a position here can tell.
  ends_.push_back(static_cast<std::uint32_t>(keys_.size()));
  values_.push_back(0);
  bools_.push_back(false);
  replace(size() - 1, value);
  place(size() - 1, hash_of(key));
}

void Entries::Table::replace(std::size_t position, const Value& value) {
  bools_[position] = std::holds_alternative<bool>(value);
  values_[position] = std::visit([](auto held) { return static_cast<std::int32_t>(held); }, value);
}

void Entries::Table::reserve(std::size_t keys) {
  ends_.reserve(keys);
  values_.reserve(keys);
  bools_.reserve(keys);
  std::size_t slots = 16;
  while (keys * 4 > slots * 3) slots *= 2;
  if (slots > slots_.size()) index(slots);
}

bool Entries::Table::operator==(const Table& other) const {
  return keys_ == other.keys_ && ends_ == other.ends_ && values_ == other.values_ &&
         bools_ == other.bools_;
}

void Entries::Table::index(std::size_t slots) {
  slots_.assign(slots, 0);
  for (std::size_t position = 0; position < size(); ++position) {
    place(position, hash_of(key(position)));
  }
}

void Entries::Table::place(std::size_t position, std::size_t hash) {
  const std::size_t last_slot = slots_.size() - 1;
  const auto positions = static_cast<std::uint32_t>(last_slot);
  std::size_t slot = hash & last_slot;
  while (slots_[slot] != 0) slot = (slot + 1) & last_slot;
  slots_[slot] =
      (static_cast<std::uint32_t>(hash) & ~positions) | static_cast<std::uint32_t>(position + 1);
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
  if (shared_) {
    if (const std::optional<std::size_t> position = shared_->find(key)) {
      if (shared_->value(*position) == value) {
        replaced_.erase(*position);
      } else {
        replaced_.insert_or_assign(*position, value);
      }
      // A value in the map costs many times what it does in a table.
      if (replaced_.size() > shared_->size() / 8) fold();
      return;
    }
  }
  if (const std::optional<std::size_t> position = added_.find(key)) {
    added_.replace(*position, value);
  } else {
    added_.add(key, value);
  }
}

void Entries::keep_higher(std::string_view key, const Value& value) {
  const std::optional<Value> held = find(key);
  set(key, held ? higher(*held, value) : value);
}

void Entries::reserve(std::size_t keys) {
  added_.reserve(keys);
}

void Entries::share() {
  if ((replaced_.size() + added_.size()) * 8 > shared_size()) fold();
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
  return std::ranges::equal(*this, other);
}

Value Entries::shared_value(std::size_t position) const {
  const auto replaced = replaced_.find(position);
  return replaced == replaced_.end() ? shared_->value(position) : replaced->second;
}

void Entries::fold() {
  Table all;
  if (shared_) {
    all.reserve(size());
    for (const Entry& entry : *this) all.add(entry.key, entry.value);
  } else {
    all = std::move(added_);
  }
  shared_ = std::make_shared<const Table>(std::move(all));
  replaced_.clear();
  added_ = Table();
}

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
  if (replaced_ != entries_->replaced_.end() && replaced_->first < position_) ++replaced_;
  return *this;
}

}  // namespace platform
