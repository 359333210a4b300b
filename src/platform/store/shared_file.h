#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>

#include "platform/entries.h"
#include "platform/services.h"
#include "platform/store/damaged_copies.h"
#include "platform/store/drafts.h"
#include "platform/store/file_store.h"
#include "platform/store/store_path.h"
#include "platform/store/store_text.h"
#include "platform/store/store_warnings.h"

namespace platform {

class StoreLock;

// The progress file that several games share, as one game sees it: what it held when this game
// last read or wrote it. A save merges what the game holds with what the file holds, writes that,
// and goes on until what it replaced is what it merged with.
class SharedFile {
 public:
  SharedFile(const std::filesystem::path& file, Log& log, StoreTiming timing);
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  // What the file holds, with what the drafts of killed games hold.
  Entries open();
  // Whether the file held a value for the key that could not be read, until a save mends it.
  bool unreadable(const std::string& key) const;
  // Whether a save of these would write anything.
  bool has_news(const Entries& entries) const;
  // A save failed or did not settle, and is to be tried again.
  bool unsaved() const { return unsaved_; }
  // Saves these, merged with what the file holds, and gives the values that the file holds then;
  // or, if the save failed, these with all that was learned. Where the file holds so much else
  // that the text would be too long, it is kept as damaged, and only the keys in `own` are saved.
  Entries save(const Entries& entries, const std::unordered_set<std::string>& own);

 private:
  enum class Saved { saved, failed, unsettled };
  using Topic = StoreWarnings::Topic;

  bool is_plain_or_missing();
  bool made_folder();
  void follow();
  bool locked(StoreLock& lock);
  std::optional<store_text::Reading> read();
  bool kept_if_damaged(const store_text::Reading& reading);
  Saved write(Entries& wanted, bool locked, const std::unordered_set<std::string>& own);
  Saved settle(Entries& wanted, store_text::Reading in_file, bool locked,
               const std::unordered_set<std::string>& own);
  bool fits(std::string& text, Entries& wanted, const store_text::Reading& in_file,
            const std::unordered_set<std::string>& own);
  Saved failed(const std::error_code& error);

  StorePath path_;
  StoreWarnings warnings_;
  StoreTiming timing_;
  DamagedCopies damaged_;
  LeftDrafts drafts_;
  // What a swap displaced, until a save holds it.
  std::unique_ptr<Draft> displaced_;
  // What the file held when this game last read or wrote it.
  Entries saved_;
  bool unsaved_ = false;
  // The text of a damaged file, until a save has mended it.
  std::optional<std::string> mending_;
  // Off while another game holds the lock too long, until this one has it again.
  bool wait_for_lock_ = true;
  bool can_swap_ = true;
};

}  // namespace platform
