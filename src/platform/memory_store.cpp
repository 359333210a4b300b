#include "platform/memory_store.h"

namespace platform {

template <class T>
const T* MemoryStore::find(const std::string& key) const {
  const Value* value = entries_.find(key);
  return value ? std::get_if<T>(value) : nullptr;
}

bool MemoryStore::get_bool(const std::string& key) const {
  const bool* value = find<bool>(key);
  return value && *value;
}

int MemoryStore::get_int(const std::string& key) const {
  const int* value = find<int>(key);
  return value ? *value : 0;
}

Store::Held MemoryStore::held(const std::string& key) const {
  const Value* value = entries_.find(key);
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
