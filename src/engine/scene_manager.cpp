/*
 * Runs the current scene and swaps it for the next. replace_scene only notes the request, and
 * advance carries it out after the callbacks, so a scene that asks for its own replacement
 * outlives the callback that asked. During a fade the actions and timers of both scenes run, and
 * the new scene is entered when the fade ends.
 */
#include "engine/scene_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

constexpr Duration fade_length = std::chrono::seconds(1);

void enter(Scene& scene) {
  // Listed first, because a layer may add others.
  std::vector<Layer*> layers;
  scene.visit([&](Node& node) {
    if (auto* layer = dynamic_cast<Layer*>(&node)) layers.push_back(layer);
  });
  for (Layer* layer : layers) layer->entered();
}

}  // namespace

void SceneManager::run_first_scene(Scene* scene) {
  replace_scene(scene, Transition::none);
  bring_in_pending_scene();
}

void SceneManager::replace_scene(Scene* scene, Transition transition) {
  if (!scene) return;
  // Shares ownership at once, since the engine lets go of new nodes at the end of the frame.
  pending_ = std::static_pointer_cast<Scene>(scene->shared_from_this());
  pending_transition_ = transition;
}

void SceneManager::touch(TouchPhase phase, const Touch& touch) {
  // Touches are dropped from the request for a new scene until its fade is over.
  if (running_ && !pending_ && !fading_out_) dispatcher_.dispatch(*running_, phase, touch);
}

bool SceneManager::advance(Duration elapsed) {
  run_actions_and_timers(elapsed);
  bool gone = false;
  if (fading_out_) {
    faded_ += elapsed;
    gone = faded_ >= fade_length;
    if (gone) {
      fading_out_.reset();
      enter(*running_);
    }
  }
  // The call stands first, so that a fade ending in this frame cannot skip the swap.
  return bring_in_pending_scene() || gone;
}

void SceneManager::run_actions_and_timers(Duration elapsed) {
  // Both lists are drawn up before any callback runs: what one starts waits for the next frame.
  active_actions_.clear();
  due_timers_.clear();
  for (Scene* scene : {fading_out_.get(), running_.get()}) {
    if (!scene) continue;
    scene->visit([&](Node& node) {
      node.actions.begin_frame(active_actions_);
      node.timers.begin_frame(elapsed, due_timers_);
    });
  }
  std::ranges::sort(due_timers_, [](Timer* a, Timer* b) { return a->scheduled_before(*b); });

  for (RunningAction* action : active_actions_) action->advance(elapsed);
  for (Timer* timer : due_timers_) timer->run_if_due();
}

bool SceneManager::bring_in_pending_scene() {
  if (!pending_) return false;
  dispatcher_.forget_touches();
  const bool fades = pending_transition_ == Transition::fade;
  // A fade keeps the running scene as the one fading out, so a scene goes only if an earlier fade
  // was still under way. A plain swap lets the running scene go at once.
  const bool gone = fades ? fading_out_ != nullptr : running_ != nullptr;
  fading_out_ = fades ? running_ : nullptr;
  faded_ = Duration::zero();
  running_ = std::exchange(pending_, nullptr);
  // With a fade, advance does this when the fade ends.
  if (!fades) enter(*running_);
  return gone;
}

platform::Frame SceneManager::frame() const {
  platform::Frame frame{.view = view_size()};
  const Scene* shown = running_.get();
  if (fading_out_) {
    const float progress = to_seconds(faded_) / to_seconds(fade_length);
    // Rises from 0 to 1 at the middle of the fade and falls back: 0.25 s into the 1 s fade it is
    // 0.5. The scenes change places at 0.5 s, when it is 1.
    frame.darkness = 1 - std::abs(2 * progress - 1);
    if (progress < 0.5f) shown = fading_out_.get();
  }
  if (shown) shown->draw(frame, {});
  return frame;
}

}  // namespace engine
