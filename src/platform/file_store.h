#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/memory_store.h"

namespace platform {

// A store kept in a text file, one `key=value` a line.
//
// Trouble with the file never stops the game and never destroys what the file held: it is reported
// to the log, and the values live on in memory.
class FileStore final : public MemoryStore {
 public:
  // Takes the lines that can be read. A file with others is kept as `<file>.damaged`. A store that
  // another one holds open is read, but never written.
  FileStore(const std::filesystem::path& file, Log& log);
  ~FileStore() override;
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  // Replaces the file in one step, and only if something has changed.
  void flush() override;

 private:
  bool lock();
  void load();
  bool read_line(std::string_view line);
  void set_damaged_file_aside();
  void leave_file_alone(const std::string& trouble);

  std::filesystem::path file_;
  Log& log_;
  int lock_ = -1;
  std::vector<Entry> saved_;
  bool may_replace_file_ = true;
  bool write_failure_reported_ = false;
};

}  // namespace platform
