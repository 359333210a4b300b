#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace platform {

using Value = std::variant<bool, int>;

struct Entry {
  std::string key;
  Value value;

  bool operator==(const Entry&) const = default;
};

// Of two values of a kind, the higher, true above false; of two kinds, the first.
Value higher(const Value& first, const Value& second);

// Values by key, in the order in which their keys first came. A key is found in constant time, so
// that a file of many keys costs no more than its length to read or merge.
class Entries {
 public:
  const Value* find(const std::string& key) const;
  void set(const std::string& key, const Value& value);
  // A key that comes twice keeps the higher of its values.
  void keep_higher(const std::string& key, const Value& value);

  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }
  std::size_t size() const { return list_.size(); }
  bool operator==(const Entries& other) const { return list_ == other.list_; }

 private:
  std::vector<Entry> list_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace platform
