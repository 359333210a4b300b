#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>

#include "platform/entries.h"
#include "platform/store/store_text.h"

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
      // Nothing was replaced.
      failed,
      // The draft and the store changed places: the draft now holds what the store held. If that
      // cannot be read, the draft is left for a later game to take in.
      swapped,
      // There was no store, and now the draft is the store.
      first,
      // A store appeared since it was looked for, and nothing was replaced.
      taken,
      // The draft replaced the store, unseen.
      replaced_unseen,
      // The store had become a link, which is back in its place; nothing was replaced.
      link,
    };
    Outcome outcome;
    std::error_code error;                 // of one that failed
    std::optional<std::string> displaced;  // what a swap displaced, if it could be read
  };
  // Swaps it with the store, or makes it the store if there is none. None where the file system
  // cannot swap files, and nothing was replaced.
  std::optional<Placement> put_in_place(const std::filesystem::path& store);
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

// What one write of the store learned.
struct Landing {
  std::error_code error;
  // What another game saved, where that is not what the write merged with.
  std::optional<store_text::Reading> other;
  // The write is in the file all the same: it displaced `other`.
  bool stands = false;
  // It replaced the store unseen, where files cannot be swapped.
  bool replaced_unseen = false;
  // The store had become a link; `other` is what it leads to.
  bool became_link = false;
  // What a swap displaced, kept on disk until a save holds it.
  std::unique_ptr<Draft> displaced;
};
// Writes the text in a draft and puts that in the store's place. `in_file` is the text that the
// write merged with. Where the file system cannot swap files, `can_swap` turns false for good, and
// the store is looked at once more just before it is replaced.
Landing land(const std::filesystem::path& store, const std::string& text,
             const std::string& in_file, bool& can_swap);

// The drafts that killed games left beside the store: what they meant to save, or what their
// swaps displaced. Each is taken in once, and removed once a save holds it.
class LeftDrafts {
 public:
  // These, raised by what the drafts not taken in yet hold. Drafts of older games name no
  // process: those games held the store's lock as long as they ran, so theirs are taken only
  // where the lock is held now.
  Entries take_in(const std::filesystem::path& store, const Entries& entries, bool locked);
  bool any() const { return !taken_.empty(); }
  // A save holds what they held.
  void remove();

 private:
  std::unordered_set<std::string> taken_;
};

}  // namespace platform
