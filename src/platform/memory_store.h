#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/services.h"

namespace platform {

// A store that lasts as long as the object does.
class MemoryStore : public Store {
 public:
  bool get_bool(const std::string& key) const override;
  int get_int(const std::string& key) const override;
  bool holds_int(const std::string& key) const override;
  void set_bool(const std::string& key, bool value) override;
  void set_int(const std::string& key, int value) override;
  void flush() override {}

  using Value = std::variant<bool, int>;
  struct Entry {
    std::string key;
    Value value;

    bool operator==(const Entry&) const = default;
  };

 protected:
  // In the order of their first writes.
  const std::vector<Entry>& entries() const { return entries_; }
  void replace_entries(std::vector<Entry> entries) { entries_ = std::move(entries); }

 private:
  template <class T>
  const T* find(const std::string& key) const;
  template <class T>
  void set(const std::string& key, T value);

  std::vector<Entry> entries_;
};

}  // namespace platform
