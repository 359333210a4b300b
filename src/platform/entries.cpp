#include "platform/entries.h"

#include <algorithm>

namespace platform {

Value higher(const Value& first, const Value& second) {
  return std::visit(
      [&](auto value) -> Value {
        const auto* other = std::get_if<decltype(value)>(&second);
        return other ? std::max(value, *other) : value;
      },
      first);
}

const Value* Entries::find(const std::string& key) const {
  const auto position = index_.find(key);
  return position == index_.end() ? nullptr : &list_[position->second].value;
}

void Entries::set(const std::string& key, const Value& value) {
  const auto [position, added] = index_.try_emplace(key, list_.size());
  if (added) {
    list_.push_back({key, value});
  } else {
    list_[position->second].value = value;
  }
}

void Entries::keep_higher(const std::string& key, const Value& value) {
  const Value* held = find(key);
  set(key, held ? higher(*held, value) : value);
}

}  // namespace platform
