#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/entries.h"
#include "platform/services.h"

namespace platform {

// A store that lasts as long as the object does.
class MemoryStore : public Store {
 public:
  bool get_bool(const std::string& key) const override;
  int get_int(const std::string& key) const override;
  Held held(const std::string& key) const override;
  void set_bool(const std::string& key, bool value) override;
  void set_int(const std::string& key, int value) override;
  void flush() override {}

 protected:
  // In the order of their first writes.
  const Entries& entries() const { return entries_; }
  void replace_entries(Entries entries) { entries_ = std::move(entries); }

 private:
  template <class T>
  std::optional<T> find(const std::string& key) const;

  Entries entries_;
};

}  // namespace platform
