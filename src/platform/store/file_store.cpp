#include "platform/store/file_store.h"

#include "platform/store/shared_file.h"

namespace platform {

FileStore::FileStore(const std::filesystem::path& file, Log& log, StoreTiming timing)
    : file_(std::make_unique<SharedFile>(file, log, timing)) {
  replace_entries(file_->open());
}

FileStore::~FileStore() {
  if (file_->unsaved()) flush();
}

void FileStore::flush() {
  if (file_->has_news(entries())) replace_entries(file_->save(entries()));
}

}  // namespace platform
