#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

using Value = std::variant<bool, int>;

// The key lives as long as the entries that it came from, unchanged.
struct Entry {
  std::string_view key;
  Value value;

  bool operator==(const Entry&) const = default;
};

// Of two values of a kind, the higher, true above false; of two kinds, the first.
Value higher(const Value& first, const Value& second);

// Values by key, in the order in which their keys first came. A file may hold millions of keys,
// so they lie packed in a few arrays, some twenty bytes a key, and a key is found in constant
// time. Copies share what was read or merged; only what each changes since is its own.
class Entries {
 public:
  class Iterator;

  std::optional<Value> find(std::string_view key) const;
  void set(std::string_view key, const Value& value);
  // A key that comes twice keeps the higher of its values.
  void keep_higher(std::string_view key, const Value& value);
  // Each in turn, where many are read at once: their keys are looked for together.
  void keep_higher(std::span<const Entry> entries);
  // Room for as many keys, of so many bytes in all, of a reader that is about to set them.
  void reserve(std::size_t keys, std::size_t key_bytes);
  // Hands what these hold over to the copies that are made of them from now on, unless that is
  // mostly shared already. For a reader or a merge that is done.
  void share();

  Iterator begin() const;
  Iterator end() const;
  std::size_t size() const { return shared_size() + added_.size(); }
  bool operator==(const Entries& other) const;

 private:
  // Keys one after another, and an index of their positions that open addressing fills.
  class Table {
   public:
    std::size_t size() const { return values_.size(); }
    std::size_t key_bytes() const { return keys_.size(); }
    std::string_view key(std::size_t position) const {
      const std::size_t start = position == 0 ? 0 : ends_[position - 1];
      return {keys_.data() + start, ends_[position] - start};
    }
    Value value(std::size_t position) const {
      if (bools_[position]) return values_[position] != 0;
      return values_[position];
    }
    std::optional<std::size_t> find(std::string_view key) const;
    // Adds the key unless it holds it already, and then gives its position.
    std::optional<std::size_t> add(std::string_view key, const Value& value);
    std::optional<std::size_t> add(std::string_view key, const Value& value, std::size_t hash);
    // Fetches the memory where a key of this hash will be looked for.
    void prefetch(std::size_t hash) const;
    void replace(std::size_t position, const Value& value);
    void reserve(std::size_t keys, std::size_t key_bytes);
    bool operator==(const Table& other) const {
      return size() == other.size() && same(0, other, 0, size());
    }
    // Whether `count` keys and values from `from` on are those of `other` from `other_from` on.
    bool same(std::size_t from, const Table& other, std::size_t other_from,
              std::size_t count) const;

   private:
    void index(std::size_t slots);
    // Some bits of the hash beside the position in a slot.
    std::uint32_t mark_of(std::size_t hash) const;
    // The key's slot, or the free one where it would go.
    std::size_t slot_of(std::string_view key, std::size_t hash) const;

    std::string keys_;
    std::vector<std::uint32_t> ends_;  // of each key in keys_
    std::vector<std::int32_t> values_;
    std::vector<bool> bools_;  // whether the value is one
    // Each slot holds a position + 1 in its low bits, or 0 where it is free, and in its high
    // bits some bits of the key's hash, so that a search seldom looks at a key in vain.
    std::vector<std::uint32_t> slots_;
  };

  // Sets what `choose` makes of the value that the key holds and the given one.
  void put(std::string_view key, const Value& value, Value (*choose)(const Value&, const Value&));
  std::size_t shared_size() const { return shared_ ? shared_->size() : 0; }
  std::size_t key_bytes() const {
    return (shared_ ? shared_->key_bytes() : 0) + added_.key_bytes();
  }
  // Of a position in shared_.
  Value shared_value(std::size_t position) const;
  // The table that holds a position, the position there, and where that table's part ends.
  struct Run {
    const Table* table;
    std::size_t from;
    std::size_t end;
  };
  Run run_at(std::size_t position) const;
  // Makes one table of all, its own to change.
  void own_all();

  std::shared_ptr<const Table> shared_;
  // Values that differ from those of shared_, by position there.
  std::map<std::size_t, Value> replaced_;
  // Keys that shared_ lacks.
  Table added_;
};

class Entries::Iterator {
 public:
  using value_type = Entry;
  using difference_type = std::ptrdiff_t;

  Iterator() = default;
  Entry operator*() const;
  Iterator& operator++();
  Iterator operator++(int) {
    Iterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Iterator& other) const { return position_ == other.position_; }

 private:
  friend class Entries;
  Iterator(const Entries* entries, std::size_t position);

  const Entries* entries_ = nullptr;
  std::size_t position_ = 0;
  std::map<std::size_t, Value>::const_iterator replaced_;
};

}  // namespace platform
