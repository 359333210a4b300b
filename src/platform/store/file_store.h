#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/memory_store.h"

namespace platform {

class SharedFile;

struct StoreTiming {
  // How long a save waits for another game's. One that has held the lock longer has stalled, and
  // saves go on without it, which is safe, only slower, until they have the lock again.
  std::chrono::milliseconds lock_patience{500};
  // How long a save goes on when other games keep replacing what it writes, before it gives up
  // until the next save.
  std::chrono::milliseconds settling_time{1000};
};

// A store kept in a text file, one `key=value` a line, that several games may share.
//
// Trouble with the file never stops the game and never destroys what the file held: it is reported
// to the log, and the values live on in memory.
class FileStore final : public MemoryStore {
 public:
  // Takes the lines that can be read. A file with others is kept as `<file>.damaged`.
  FileStore(const std::filesystem::path& file, Log& log, StoreTiming timing = {});
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  // Tries once more a save that failed or did not settle.
  ~FileStore() override;

  // If this store changed since it last read or wrote the file, merges that with what the file
  // holds now and replaces it in one step. A value that only this store changed keeps this
  // store's; one that both changed keeps the higher. Values that only the file changed are taken
  // in. With nothing of its own to save, it leaves the file alone and takes in nothing.
  void flush() override;

 private:
  std::unique_ptr<SharedFile> file_;
};

}  // namespace platform
