#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/memory_store.h"

namespace platform {

class SharedFile;

struct StoreTiming {
  // How long a save waits for another game that holds the lock. One that holds it longer has
  // stalled: saves go on without the lock, and without waiting for it, until they have it again.
  // That keeps the progress where files can be swapped; where they cannot, two games that save at
  // the same moment without a lock may undo one of the two saves.
  std::chrono::milliseconds lock_patience{500};
  // How long a save goes on when other games keep replacing what it writes, before it gives up
  // until the next save.
  std::chrono::milliseconds settling_time{1000};
};

// A store kept in a text file, one `key=value` a line, that several games may share.
//
// Trouble with the file never stops the game and never destroys what the file held: it is reported
// to the log, the values live on in memory, and each later save tries again.
class FileStore final : public MemoryStore {
 public:
  // Takes the lines that can be read. A file with others is kept as `<file>.damaged`, or
  // `.damaged.2` and on, and the next save writes it again with those lines.
  FileStore(const std::filesystem::path& file, Log& log, StoreTiming timing = {});
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  // Tries once more a save that failed or did not settle.
  ~FileStore() override;

  bool get_bool(const std::string& key) const override;
  int get_int(const std::string& key) const override;
  Held held(const std::string& key) const override;
  void set_bool(const std::string& key, bool value) override;
  void set_int(const std::string& key, int value) override;

  // If this store changed since it last read or wrote the file, merges that with what the file
  // holds now and replaces it in one step. A value that only this store changed keeps this
  // store's; one that both changed keeps the higher. Values that only the file changed are taken
  // in. With nothing of its own to save, it leaves the file alone and takes in nothing.
  void flush() override;

 private:
  std::unique_ptr<SharedFile> file_;
  // The keys that the game itself reads or writes: a file that holds too much else to be saved
  // whole is kept aside, and these are saved.
  mutable std::unordered_set<std::string> own_;
};

}  // namespace platform
