/*
 * Keeps and steps a node's actions: stopping one only sets a flag, and the entry is erased at the
 * node's next begin_frame, so the pointers listed for this frame stay valid while callbacks stop
 * actions or start new ones.
 */
#include "engine/action.h"

#include <utility>

namespace engine {

void RunningAction::advance(Duration elapsed) {
  if (!run.stopped && action->advance(run, elapsed)) run.stopped = true;
}

ActionId ActionList::run(ActionPtr action) {
  // Counts up before use, so the first id is 1 and 0 stays free to name none.
  const ActionId id{++started_};
  action->start(node_);
  running_.push_back(
      std::make_unique<RunningAction>(RunningAction{id, std::move(action), {node_}}));
  return id;
}

void ActionList::stop(ActionId id) {
  for (const auto& entry : running_) {
    if (entry->id == id) entry->run.stopped = true;
  }
}

void ActionList::stop_all() {
  for (const auto& entry : running_) entry->run.stopped = true;
}

void ActionList::begin_frame(std::vector<RunningAction*>& active) {
  std::erase_if(running_, [](const auto& entry) { return entry->run.stopped; });
  for (const auto& entry : running_) active.push_back(entry.get());
}

}  // namespace engine
