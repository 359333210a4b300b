#include "app/progress.h"

#include "app/globals.h"
#include "engine/engine.h"
#include "levels/level_list.h"

namespace keysneak {
namespace {

int store_and_read_back(const char* key, int value) {
  platform::Store& store = engine::services().store;
  store.set_int(key, value);
  store.flush();
  return store.get_int(key);
}

}  // namespace

void load_progress() {
  platform::Store& store = engine::services().store;
  if (!store.get_bool(first_run_marker_key)) {
    store.set_bool(first_run_marker_key, true);
    store.flush();
    store.set_int(level_key, 0);
    store.set_int(current_level_key, 1);
  }

  Level = store.get_int(level_key);
  engine::log("Get_Level============================================%d", Level);

  // The two keys are flushed one by one, so a crash can leave the second behind. Left so, no
  // completion would ever count again.
  Current_Level_Int = store.get_int(current_level_key);
  if (Level >= 0 && Level < level_count() && Current_Level_Int <= Level) {
    Current_Level_Int = Level + 1;
  }
  engine::log("Current_Level_Int========================================%d", Current_Level_Int);
  store.flush();
}

void save_completion(int level_number) {
  if (Current_Level_Int != level_number) return;
  Level = store_and_read_back(level_key, level_number);
  engine::log("%d", Level);
  Current_Level_Int = store_and_read_back(current_level_key, level_number + 1);
  engine::log("Current_Level_Int==================%d", Current_Level_Int);
}

}  // namespace keysneak
