/*
 * Answers typed reads and writes from entries_ in memory. Both getters go through find, which
 * counts a value of the other type as absent.
 */
#include "platform/memory_store.h"

namespace platform {

template <class T>
std::optional<T> MemoryStore::find(const std::string& key) const {
  const std::optional<Value> value = entries_.find(key);
  // Nothing is converted: a key set to the integer 1 reads as false through get_bool, though held
  // still answers integer.
  if (!value || !std::holds_alternative<T>(*value)) return std::nullopt;
  return std::get<T>(*value);
}

bool MemoryStore::get_bool(const std::string& key) const {
  return find<bool>(key).value_or(false);
}

int MemoryStore::get_int(const std::string& key) const {
  return find<int>(key).value_or(0);
}

Store::Held MemoryStore::held(const std::string& key) const {
  const std::optional<Value> value = entries_.find(key);
  if (!value) return Held::nothing;
  return std::holds_alternative<bool>(*value) ? Held::boolean : Held::integer;
}

void MemoryStore::set_bool(const std::string& key, bool value) {
  entries_.set(key, value);
}

void MemoryStore::set_int(const std::string& key, int value) {
  entries_.set(key, value);
}

}  // namespace platform
