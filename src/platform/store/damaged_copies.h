#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Copies of a store that could not be read whole, so that nothing it held is ever lost:
// `<store>.damaged`, then `.damaged.2` and so on up to `.damaged.100`, after which the oldest
// makes way.
class DamagedCopies {
 public:
  struct Kept {
    std::filesystem::path copy;
    bool in_place_of_oldest = false;
  };
  // Keeps what the store holds now, which is `text`. None if it cannot be kept.
  std::optional<Kept> keep(const std::filesystem::path& store, const std::string& text);
  // Whether this text is the one kept last.
  bool hold(const std::string& text) const { return kept_ == text; }

 private:
  std::optional<std::string> kept_;
};

}  // namespace platform
