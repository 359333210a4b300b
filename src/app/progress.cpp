#include "app/progress.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/globals.h"
#include "engine/engine.h"
#include "levels/level_list.h"

namespace keysneak {
namespace {

// Another game on the same store may have saved more meanwhile: the store keeps the higher value,
// and the game takes it.
void raise_to(const char* key, int value) {
  platform::Store& store = engine::services().store;
  store.set_int(key, std::max(value, store.get_int(key)));
}

using Held = platform::Store::Held;

// A stored value as the launch found it: none if missing or unreadable.
struct Stored {
  std::optional<int> value;
  Held held;
};

Stored read_int(const char* key) {
  const platform::Store& store = engine::services().store;
  const Held held = store.held(key);
  return {held == Held::integer ? std::optional(store.get_int(key)) : std::nullopt, held};
}

// The level decides, as the map shows it, unless only the current level makes sense.
int completed_level(std::optional<int> level, std::optional<int> current) {
  const int last = level_count() - 1;
  if (level >= 0 && level <= last) return *level;
  if (current >= 1 && current <= last + 1) return *current - 1;
  if (level) return std::clamp(*level, 0, last);
  if (current) return std::clamp(*current, 1, last + 1) - 1;
  return 0;
}

// What was wrong with a value, in the player's words.
std::string fault(const Stored& stored, int lowest, int highest, const std::string& agreeing) {
  if (stored.held == Held::unreadable) return "could not be read";
  if (stored.held == Held::boolean) return "was not a number";
  if (!stored.value) return "was missing";
  const std::string was = "was " + std::to_string(*stored.value);
  if (*stored.value < lowest || *stored.value > highest) {
    return was + ", out of its range " + std::to_string(lowest) + " to " + std::to_string(highest);
  }
  return was + ", which does not agree with " + agreeing;
}

// Writes the value unless the store holds it already, and says what was wrong.
void mend(const char* key, const Stored& stored, int value, int lowest, int highest,
          const std::string& agreeing, std::string& mended) {
  if (stored.value == value) return;
  engine::services().store.set_int(key, value);
  mended += std::string(mended.empty() ? "" : "; ") + key + " " +
            fault(stored, lowest, highest, agreeing) + ", now " + std::to_string(value);
}

std::string marker_fault(Held held, const std::string& agreeing) {
  switch (held) {
    case Held::nothing:
      return "was missing";
    case Held::unreadable:
      return "could not be read";
    case Held::integer:
      return "was a number, not true";
    case Held::boolean:
      break;
  }
  return "was false, which does not agree with " + agreeing;
}

}  // namespace

void load_progress() {
  platform::Store& store = engine::services().store;
  // All before the first flush, which may mend the file.
  const Stored level_stored = read_int(level_key);
  const Stored current_stored = read_int(current_level_key);
  const Held marker = store.held(first_run_marker_key);
  const bool marked = store.get_bool(first_run_marker_key);
  const bool unreadable = marker == Held::unreadable || level_stored.held == Held::unreadable ||
                          current_stored.held == Held::unreadable;
  const bool first_run = !marked && !unreadable && !level_stored.value && !current_stored.value;
  if (!marked) {
    store.set_bool(first_run_marker_key, true);
    store.flush();
  }

  // A completion counts only for the level after `Level`, so the two must agree.
  const int last = level_count() - 1;
  const int level = completed_level(level_stored.value, current_stored.value);
  const std::string with_level = std::string(level_key) + " " + std::to_string(level);
  // A store that lost only its marker keeps its progress.
  std::string mended = marked || first_run
                           ? ""
                           : std::string(first_run_marker_key) + " " +
                                 marker_fault(marker, "the progress stored") + ", now true";
  mend(level_key, level_stored, level, 0, last, "", mended);
  mend(current_level_key, current_stored, level + 1, 1, last + 1, with_level, mended);
  if (!mended.empty() && !first_run) {
    engine::services().log.warn("mended the stored progress: " + mended);
  }

  Level = store.get_int(level_key);
  engine::log("Get_Level============================================%d", Level);
  Current_Level_Int = store.get_int(current_level_key);
  engine::log("Current_Level_Int========================================%d", Current_Level_Int);
  store.flush();
}

void save_completion(int level_number) {
  if (Current_Level_Int != level_number) return;
  platform::Store& store = engine::services().store;
  raise_to(level_key, level_number);
  raise_to(current_level_key, level_number + 1);
  // One save, so that no other game ever reads half of a win.
  store.flush();
  Level = store.get_int(level_key);
  engine::log("%d", Level);
  Current_Level_Int = store.get_int(current_level_key);
  engine::log("Current_Level_Int==================%d", Current_Level_Int);
}

}  // namespace keysneak
