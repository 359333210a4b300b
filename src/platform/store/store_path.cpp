/*
 * Follows a store's name through its links one step at a time, and remembers the result so that a
 * later change shows.
 */
#include "platform/store/store_path.h"

#include <system_error>
#include <utility>

#include "platform/store/store_files.h"

namespace platform {

namespace fs = std::filesystem;

fs::path followed(fs::path file) {
  std::error_code error;
  for (int links = 0; links < 40 && fs::is_symlink(file, error); ++links) {
    const fs::path target = fs::read_symlink(file, error);
    if (error) break;
    // A relative target counts from the link's own folder: "a/s" leading to "b/t" gives "a/b/t".
    file = target.is_absolute() ? target : store_files::folder_of(file) / target;
  }
  return file;
}

StorePath::StorePath(fs::path named) : named_(std::move(named)), file_(followed(named_)) {}

std::optional<std::string> StorePath::follow() {
  fs::path now = followed(named_);
  if (now == file_) return std::nullopt;
  file_ = std::move(now);
  return named_.string() + " now leads to " + file_.string() + "; saving there";
}

}  // namespace platform
