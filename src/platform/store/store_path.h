#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Where a name leads, through any links.
std::filesystem::path followed(std::filesystem::path file);

// The store as the game names it, and the file where that leads: a store that is a link is read
// and replaced where the link leads, and a player may make it one while the game runs.
class StorePath {
 public:
  explicit StorePath(std::filesystem::path named);

  const std::filesystem::path& file() const { return file_; }
  // Looks where the name leads now. The words for the player if that moved.
  std::optional<std::string> follow();

 private:
  std::filesystem::path named_;
  std::filesystem::path file_;
};

}  // namespace platform
