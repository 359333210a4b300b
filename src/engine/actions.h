#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/action.h"

namespace engine::actions {

enum class Ease { none, sine_in, sine_out };

ActionPtr move_to(float seconds, Vec2 position, Ease ease = Ease::none);
ActionPtr scale_to(float seconds, Vec2 scale);
ActionPtr delay(float seconds);
// Each blink shows the node for its first half and hides it for the second.
ActionPtr blink(float seconds, int blinks);
// For sprites only: shows each image in turn.
ActionPtr animate(const std::vector<std::string>& files, float seconds_per_frame);

ActionPtr show();
ActionPtr hide();
ActionPtr call(std::function<void()> callback);

ActionPtr repeat_forever(ActionPtr action);
ActionPtr sequence_of(std::vector<ActionPtr> steps);
ActionPtr spawn_of(std::vector<ActionPtr> strands);

template <class... Actions>
std::vector<ActionPtr> list_of(Actions... actions) {
  std::vector<ActionPtr> list;
  (list.push_back(std::move(actions)), ...);
  return list;
}

// One after the other.
template <class... Actions>
ActionPtr sequence(Actions... steps) {
  return sequence_of(list_of(std::move(steps)...));
}

// All at once; over when the longest is.
template <class... Actions>
ActionPtr spawn(Actions... strands) {
  return spawn_of(list_of(std::move(strands)...));
}

}  // namespace engine::actions
