#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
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
  // Room for as many keys, of a reader that is about to set them.
  void reserve(std::size_t keys);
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
    std::string_view key(std::size_t position) const;
    Value value(std::size_t position) const;
    std::optional<std::size_t> find(std::string_view key) const;
    // Of a key that it lacks.
    void add(std::string_view key, const Value& value);
    void replace(std::size_t position, const Value& value);
    void reserve(std::size_t keys);
    bool operator==(const Table& other) const;

   private:
    void index(std::size_t slots);
    void place(std::size_t position, std::size_t hash);

    std::string keys_;
    std::vector<std::uint32_t> ends_;  // of each key in keys_
    std::vector<std::int32_t> values_;
    std::vector<bool> bools_;  // whether the value is one
    // Each slot holds a position + 1 in its low bits, or 0 where it is free, and in its high
    // bits some bits of the key's hash, so that a search seldom looks at a key in vain.
    std::vector<std::uint32_t> slots_;
    int position_bits_ = 0;
  };

  std::size_t shared_size() const { return shared_ ? shared_->size() : 0; }
  // Of a position in shared_.
  Value shared_value(std::size_t position) const;
  // Makes one table of all, for the copies to share.
  void fold();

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
