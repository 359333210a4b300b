/*
 * Remembers for each finger which layers took its touch when it began, and passes its moves and
 * its end to just those.
 */
#include "engine/touch_dispatcher.h"

namespace engine {

void TouchDispatcher::dispatch(Scene& scene, TouchPhase phase, const Touch& touch) {
  if (phase == TouchPhase::began) return begin(scene, touch);

  const auto takers = takers_.find(touch.finger);
  if (takers == takers_.end()) return;
  if (phase == TouchPhase::moved) {
    for (Layer* layer : takers->second) layer->touch_moved(touch);
  } else {
    for (Layer* layer : takers->second) layer->touch_ended(touch);
    takers_.erase(takers);
  }
}

void TouchDispatcher::begin(Scene& scene, const Touch& touch) {
  // Listed first, because a handler may add layers.
  std::vector<Layer*> listeners;
  scene.visit([&](Node& node) {
    auto* layer = dynamic_cast<Layer*>(&node);
    if (layer && layer->touches != Layer::Touches::ignored) listeners.push_back(layer);
  });

  // Starting afresh drops takers left from a touch of this finger that never ended.
  std::vector<Layer*>& takers = takers_[touch.finger];
  takers.clear();
  // The topmost first.
  for (auto listener = listeners.rbegin(); listener != listeners.rend(); ++listener) {
    Layer* layer = *listener;
    // A layer that declines is passed over, even if it swallows touches; one that accepts and
    // swallows hides the touch from those below.
    if (!layer->touch_began(touch)) continue;
    takers.push_back(layer);
    if (layer->touches == Layer::Touches::swallowed) break;
  }
}

}  // namespace engine
