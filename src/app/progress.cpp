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

std::optional<int> read_int(const char* key) {
  const platform::Store& store = engine::services().store;
  return store.holds_int(key) ? std::optional(store.get_int(key)) : std::nullopt;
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

// Writes the value unless the store holds it already, and says what it replaced.
void mend(const char* key, std::optional<int> stored, int value, std::string& mended) {
  if (stored == value) return;
  engine::services().store.set_int(key, value);
  mended += std::string(mended.empty() ? "" : "; ") + key + " was " +
            (stored ? std::to_string(*stored) : "unreadable") + ", now " + std::to_string(value);
}

}  // namespace

void load_progress() {
  platform::Store& store = engine::services().store;
  const std::optional<int> stored_level = read_int(level_key);
  const std::optional<int> stored_current = read_int(current_level_key);
  const bool marked = store.get_bool(first_run_marker_key);
  const bool first_run = !marked && !stored_level && !stored_current;
  if (!marked) {
    store.set_bool(first_run_marker_key, true);
    store.flush();
  }
  // A store that lost only its marker keeps its progress.
  std::string mended = marked || first_run ? "" : std::string(first_run_marker_key) + " restored";

  // A completion counts only for the level after `Level`, so the two must agree.
  const int level = completed_level(stored_level, stored_current);
  mend(level_key, stored_level, level, mended);
  mend(current_level_key, stored_current, level + 1, mended);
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
