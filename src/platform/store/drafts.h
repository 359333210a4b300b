#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "platform/entries.h"
#include "platform/store/store_files.h"

namespace platform {

// A new file beside the store, named `<store>.new-<pid>-<8 hex>` for the process that writes it,
// which locks it while it lives. So no one else's file or a link's target is ever written, and a
// draft of no living process that no one holds is left over from a game that was killed.
class Draft {
 public:
  // Null, with the error, if none can be made.
  static std::unique_ptr<Draft> create(const std::filesystem::path& store, std::error_code& error);
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;
  // Removes it, unless it is kept.
  ~Draft();

  // The whole text, synced, with the store's mode; a new store gets the umask's.
  std::error_code write(const std::filesystem::path& store, const std::string& text);

  struct Placement {
    enum class Outcome {
      // The draft and the store changed places: the draft now holds what the store held.
      swapped,
      // There was no store, and now the draft is the store.
      first,
      // A store appeared since it was looked for, and nothing was replaced.
      taken,
      // The file system cannot swap files, and nothing was replaced.
      cannot_swap,
      // The draft replaced the store, unseen.
      replaced_unseen,
      // The store had become a link, which is back in its place; nothing was replaced.
      link,
    };
    std::error_code error;  // if set, nothing was replaced
    Outcome outcome = Outcome::swapped;
    std::string displaced;  // what a swap displaced
  };
  // Swaps it with the store, or makes it the store if there is none.
  Placement put_in_place(const std::filesystem::path& store);
  // Puts it in the store's place where the file system cannot swap files. A first store still
  // replaces none that appeared meanwhile.
  Placement replace(const std::filesystem::path& store);

  // Leaves it for the next game to take in: it holds what a swap displaced, and no save holds that
  // yet.
  void keep() { path_.clear(); }

 private:
  Draft(std::filesystem::path path, int handle) : path_(std::move(path)), handle_(handle) {}

  Placement swapped(const std::filesystem::path& store);
  Placement first(const std::filesystem::path& store);
  // Once its name is the store's, it is no longer this draft's.
  Placement placed(Placement placement, const std::filesystem::path& store);

  std::filesystem::path path_;
  int handle_;
};

// A draft that a killed game left: it holds what that game meant to save, or what its swap
// displaced.
struct LeftDraft {
  std::filesystem::path path;
  store_files::Identity identity;
  Entries entries;
};
// Drafts of older games name no process: those games held the store's lock as long as they ran,
// so theirs are left only where the lock is held now. Those in `known` are passed over.
std::vector<LeftDraft> left_drafts(const std::filesystem::path& store, bool locked,
                                   const std::unordered_set<std::string>& known);

}  // namespace platform
