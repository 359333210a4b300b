/*
 * Serves values from memory and notes which keys the game touches, while SharedFile does the
 * locking, merging and writing.
 */
#include "platform/store/file_store.h"

#include "platform/store/shared_file.h"

namespace platform {

FileStore::FileStore(const std::filesystem::path& file, Log& log, StoreTiming timing)
    : file_(std::make_unique<SharedFile>(file, log, timing)) {
  // Drafts taken in here count as news, so the next flush saves them even if the game sets
  // nothing.
  replace_entries(file_->open());
}

FileStore::~FileStore() {
  if (file_->unsaved()) flush();
}

bool FileStore::get_bool(const std::string& key) const {
  own_.insert(key);
  return MemoryStore::get_bool(key);
}

int FileStore::get_int(const std::string& key) const {
  own_.insert(key);
  return MemoryStore::get_int(key);
}

Store::Held FileStore::held(const std::string& key) const {
  own_.insert(key);
  const Held held = MemoryStore::held(key);
  // A value in memory wins, even where the file's line for that key could not be read.
  return held == Held::nothing && file_->unreadable(key) ? Held::unreadable : held;
}

void FileStore::set_bool(const std::string& key, bool value) {
  own_.insert(key);
  MemoryStore::set_bool(key, value);
}

void FileStore::set_int(const std::string& key, int value) {
  own_.insert(key);
  MemoryStore::set_int(key, value);
}

void FileStore::flush() {
  // A failed save returns entries too, so memory keeps its values.
  if (file_->has_news(entries())) replace_entries(file_->save(entries(), own_));
}

}  // namespace platform
