#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "platform/entries.h"
#include "platform/services.h"
#include "platform/store/drafts.h"
#include "platform/store/file_store.h"
#include "platform/store/store_text.h"

namespace platform {

class StoreLock;

// The progress file that several games share, as one game sees it: what it held when this game
// last read or wrote it, and the drafts and the lock beside it.
class SharedFile {
 public:
  SharedFile(const std::filesystem::path& file, Log& log, StoreTiming timing);
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  // What the file holds, with what the drafts of killed games hold.
  Entries open();
  // Whether a save of these would write anything.
  bool has_news(const Entries& entries) const;
  // A save failed or did not settle, and is to be tried again.
  bool unsaved() const { return unsaved_; }
  // Saves these, merged with what the file holds, and gives the values that the file holds then;
  // or, if the save failed, these with all that was learned.
  Entries save(const Entries& entries);

 private:
  // One write of the file, and what it learned.
  struct Landing {
    std::error_code error;
    // What another game saved, where that is not what the write merged with.
    std::optional<store_text::Reading> other;
    bool swapped = false;
  };
  enum class Saved { saved, failed, unsettled };

  std::optional<store_text::Reading> read_file(std::error_code& error) const;
  Entries take_in_left_drafts(const Entries& entries, bool locked);
  void follow_link();
  void note(const StoreLock& lock);
  Saved write(Entries& wanted, bool locked);
  Landing land(const std::string& text, const store_text::Reading& in_file, bool locked);
  Saved failed(const std::error_code& error);
  void set_damaged_file_aside();
  void leave_file_alone(const std::string& trouble);
  void warn_once(bool& told, const std::string& text);

  std::filesystem::path path_;  // as the game names it
  std::filesystem::path file_;  // where a link leads
  Log& log_;
  StoreTiming timing_;
  // What the file held when this game last read or wrote it.
  Entries saved_;
  std::string saved_text_;
  // Taken in, and removed once a save holds them.
  std::vector<LeftDraft> left_drafts_;
  std::unordered_set<std::string> known_drafts_;
  // What a swap displaced, until a save holds it.
  std::unique_ptr<Draft> displaced_;
  bool may_replace_file_ = true;
  bool unsaved_ = false;
  // Off while another game holds the lock too long, until this one has it again.
  bool wait_for_lock_ = true;
  bool can_swap_ = true;
  struct {
    bool lock_trouble = false, lock_delay = false, unsettled = false, write_failure = false,
         unsafe = false, too_long = false;
  } told_;
};

}  // namespace platform
