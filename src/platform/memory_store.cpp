#include "platform/memory_store.h"

#include <algorithm>

namespace platform {

template <class T>
const T* MemoryStore::find(const std::string& key) const {
  const auto entry = std::ranges::find(entries_, key, &Entry::key);
  return entry == entries_.end() ? nullptr : std::get_if<T>(&entry->value);
}

template <class T>
void MemoryStore::set(const std::string& key, T value) {
  const auto entry = std::ranges::find(entries_, key, &Entry::key);
  if (entry == entries_.end()) {
    entries_.push_back({key, value});
  } else {
    entry->value = value;
  }
}

bool MemoryStore::get_bool(const std::string& key) const {
  const bool* value = find<bool>(key);
  return value && *value;
}

int MemoryStore::get_int(const std::string& key) const {
  const int* value = find<int>(key);
  return value ? *value : 0;
}

bool MemoryStore::holds_int(const std::string& key) const {
  return find<int>(key) != nullptr;
}

void MemoryStore::set_bool(const std::string& key, bool value) {
  set(key, value);
}

void MemoryStore::set_int(const std::string& key, int value) {
  set(key, value);
}

}  // namespace platform
