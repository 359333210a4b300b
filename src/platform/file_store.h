#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drafts.h"
#include "platform/memory_store.h"
#include "platform/store_text.h"

namespace platform {

class StoreLock;

// A store kept in a text file, one `key=value` a line, that several games may share.
//
// Trouble with the file never stops the game and never destroys what the file held: it is reported
// to the log, and the values live on in memory.
class FileStore final : public MemoryStore {
 public:
  // How long a save waits for another game's. One that has held the lock longer has stalled, and
  // a save goes on without it, which is safe, only slower.
  static constexpr std::chrono::milliseconds lock_patience{500};
  // How long a save without a lock goes on replacing other games' saves before it gives up.
  static constexpr std::chrono::milliseconds settling_time{1000};

  // Takes the lines that can be read. A file with others is kept as `<file>.damaged`.
  FileStore(const std::filesystem::path& file, Log& log);
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  // Tries once more a save that did not settle.
  ~FileStore() override;

  // If this store changed since it last read or wrote the file, merges that with what the file
  // holds now and replaces it in one step. A value that only this store changed keeps this
  // store's; one that both changed keeps the higher. Values that only the file changed are taken
  // in. With nothing of its own to save, it leaves the file alone and takes in nothing.
  void flush() override;

 private:
  enum class Saved { saved, failed, unsettled };

  std::optional<store_text::Reading> read_file(std::error_code& error) const;
  Saved save(store_text::Merge merge);
  Saved failed(const std::error_code& error);
  void report(const StoreLock& lock);
  void take_in_left_drafts(bool locked);
  void set_damaged_file_aside();
  void leave_file_alone(const std::string& trouble);

  std::filesystem::path file_;
  Log& log_;
  // What the file held when this store last read or wrote it.
  std::vector<Entry> saved_;
  std::string saved_text_;
  // Taken in, and removed once a save holds them.
  std::vector<LeftDraft> left_drafts_;
  // What a swap displaced, until a save holds it.
  std::unique_ptr<Draft> displaced_;
  bool may_replace_file_ = true;
  bool unsettled_ = false;
  bool lock_trouble_reported_ = false;
  bool lock_delay_reported_ = false;
  bool unsettled_reported_ = false;
  bool write_failure_reported_ = false;
};

}  // namespace platform
