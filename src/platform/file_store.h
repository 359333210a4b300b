#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_store.h"

namespace platform {

// A store kept in a text file, one `key=value` a line, that several games may share.
//
// Trouble with the file never stops the game and never destroys what the file held: it is reported
// to the log, and the values live on in memory.
class FileStore final : public MemoryStore {
 public:
  // Takes the lines that can be read. A file with others is kept as `<file>.damaged`.
  FileStore(const std::filesystem::path& file, Log& log);
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  // Merges with what the file holds now, and replaces it in one step if that changes it. A value
  // that only this store changed keeps this store's; one that both changed keeps the higher. Values
  // that only the file changed are taken in.
  void flush() override;

 private:
  class Lock;
  struct Reading {
    std::string text;
    std::vector<Entry> entries;
    bool damaged = false;
  };

  std::optional<Reading> read_file(std::error_code& error) const;
  static Reading reading_of(std::string text);
  void report(const Lock& lock);
  void set_damaged_file_aside();
  void remove_dead_drafts(bool locked) const;
  void leave_file_alone(const std::string& trouble);

  std::filesystem::path file_;
  Log& log_;
  // What the file held when this store last read or wrote it.
  std::vector<Entry> saved_;
  std::string saved_text_;
  std::chrono::milliseconds lock_patience_ = std::chrono::seconds(1);
  bool may_replace_file_ = true;
  bool lock_trouble_reported_ = false;
  bool write_failure_reported_ = false;
};

}  // namespace platform
