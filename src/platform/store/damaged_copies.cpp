/*
 * Keeps a damaged store under the first free numbered name beside it, or in place of the oldest
 * copy once every name is taken. The text kept last is remembered, which is what hold compares
 * with.
 */
#include "platform/store/damaged_copies.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// docs/store.md: "up to `progress.damaged.100`, after which the oldest copy makes way".
constexpr int most_copies = 100;

fs::path copy_name(const fs::path& store, int copy) {
  return fs::path(store) += copy == 1 ? ".damaged" : ".damaged." + std::to_string(copy);
}

// A link and not a rename: until the next save, the readable lines are nowhere else.
std::error_code keep_as(const fs::path& store, const fs::path& copy) {
  std::error_code error;
  fs::create_hard_link(store, copy, error);
  // Where no link can be made, a real copy serves. Neither call overwrites, so a taken name comes
  // back as file_exists.
  if (error && error != std::errc::file_exists) fs::copy_file(store, copy, error);
  return error;
}

std::optional<DamagedCopies::Kept> replace_oldest(const fs::path& store,
                                                  const std::vector<fs::path>& copies) {
  const auto last_written = [](const fs::path& file) {
    std::error_code error;
    return fs::last_write_time(file, error);
  };
  const fs::path oldest = *std::ranges::min_element(copies, {}, last_written);
  std::error_code error;
  // The name must be freed first, since keep_as does not replace a file.
  fs::remove(oldest, error);
  if (keep_as(store, oldest)) return std::nullopt;
  return DamagedCopies::Kept{oldest, true};
}

}  // namespace

std::optional<DamagedCopies::Kept> DamagedCopies::keep(const fs::path& store,
                                                       const std::string& text) {
  std::optional<Kept> kept;
  std::vector<fs::path> copies;
  for (int copy = 1; copy <= most_copies && !kept; ++copy) {
    const fs::path name = copy_name(store, copy);
    const std::error_code error = keep_as(store, name);
    std::error_code unknown;
    // A name that already leads to the store's own file counts as kept, so keeping the same file
    // twice uses up no second name.
    if (!error || (error == std::errc::file_exists && fs::equivalent(store, name, unknown))) {
      kept = Kept{name};
    } else if (error == std::errc::file_exists) {
      copies.push_back(name);
    } else {
      return std::nullopt;
    }
  }
  // Reached with nothing kept only when all 100 names were taken, so copies is not empty here.
  if (!kept) kept = replace_oldest(store, copies);
  if (kept) kept_ = text;
  return kept;
}

}  // namespace platform
