#include "platform/file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/parse_number.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A sound file has some sixty bytes.
constexpr std::size_t longest_file = 64 * 1024;

std::error_code last_error() {
  return {errno, std::generic_category()};
}

fs::path with_suffix(fs::path file, const char* suffix) {
  return file += suffix;
}

bool is_key(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::error_code write_and_sync(const fs::path& file, const std::string& text) {
  std::FILE* stream = std::fopen(file.c_str(), "w");
  if (!stream) return last_error();
  const bool written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0 &&
                       fsync(fileno(stream)) == 0;
  const std::error_code error = written ? std::error_code{} : last_error();
  std::fclose(stream);
  return error;
}

// Makes a rename outlast a power cut. Not every file system can, and the file is whole either way.
void sync_folder(const fs::path& folder) {
  const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

std::error_code replace_file(const fs::path& file, const std::string& text) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const fs::path draft = with_suffix(file, ".new");
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error) error = write_and_sync(draft, text);
  if (!error) fs::rename(draft, file, error);
  if (error) {
    unlink(draft.c_str());
  } else {
    sync_folder(folder);
  }
  return error;
}

}  // namespace

FileStore::FileStore(fs::path file, Log& log) : file_(std::move(file)), log_(log) {
  load();
}

void FileStore::load() {
  std::error_code error;
  const fs::file_type type = fs::status(file_, error).type();
  if (type == fs::file_type::not_found) return;

  std::ifstream stream;
  if (type == fs::file_type::regular) stream.open(file_, std::ios::binary);
  std::string text(longest_file, '\0');
  stream.read(text.data(), longest_file);
  if (!stream.is_open() || stream.bad()) return leave_file_alone("cannot be read");
  text.resize(static_cast<std::size_t>(stream.gcount()));

  bool damaged = text.empty();
  if (text.size() == longest_file) {
    damaged = true;
    text.resize(text.rfind('\n') + 1);  // half a number would pass for a whole one
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!read_line(line)) damaged = true;
  }

  if (damaged) {
    set_damaged_file_aside();
  } else {
    saved_ = entries();
  }
}

bool FileStore::read_line(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) return true;

  const std::size_t equals = line.find('=');
  const std::string key(line.substr(0, equals));
  if (equals == std::string_view::npos || !is_key(key)) return false;

  const std::string_view value = line.substr(equals + 1);
  if (value == "true" || value == "false") {
    set(key, value == "true");
    return true;
  }
  const std::optional<int> number = parse_number<int>(value);
  if (number) set(key, *number);
  return number.has_value();
}

void FileStore::set_damaged_file_aside() {
  // A link and not a rename: until the next flush the readable lines are nowhere else.
  const fs::path kept = with_suffix(file_, ".damaged");
  std::error_code error;
  fs::remove(kept, error);
  fs::create_hard_link(file_, kept, error);
  if (error) fs::copy_file(file_, kept, error);
  if (error) return leave_file_alone("is damaged and cannot be set aside");
  log_.warn(file_.string() + " is damaged; going on with what can be read, and keeping it as " +
            kept.string());
}

void FileStore::leave_file_alone(const std::string& trouble) {
  may_replace_file_ = false;
  log_.warn(file_.string() + " " + trouble + "; progress will not be saved");
}

void FileStore::flush() {
  if (!may_replace_file_ || entries() == saved_) return;

  std::ostringstream text;
  text << std::boolalpha;
  for (const Entry& entry : entries()) {
    std::visit([&](auto value) { text << entry.key << '=' << value << '\n'; }, entry.value);
  }

  const std::error_code error = replace_file(file_, text.str());
  if (!error) {
    saved_ = entries();
  } else if (!std::exchange(write_failure_reported_, true)) {
    log_.warn("cannot write " + file_.string() + " (" + error.message() +
              "); progress will last only until the game is closed");
  }
}

}  // namespace platform
