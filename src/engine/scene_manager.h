#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/layer.h"
#include "engine/touch_dispatcher.h"

namespace engine {

// The area in which scenes are laid out. A host stretches it over its surface.
struct View {
  std::string title;
  Size size{1024, 768};
};

enum class Transition {
  none,
  fade,  // one second, through black
};

// Runs one scene at a time, and two while one fades into the other.
class SceneManager {
 public:
  const std::optional<View>& view() const { return view_; }
  void install_view(View view) { view_ = std::move(view); }
  Size view_size() const { return view_->size; }

  void run_first_scene(Scene* scene);
  // Takes effect at the end of the frame, so the caller's scene outlives the call. A null scene,
  // one that could not be made, leaves the running one in place.
  void replace_scene(Scene* scene, Transition transition);
  // During a fade, the incoming one.
  Scene* running_scene() const { return running_.get(); }

  void stop_frame_loop() { frame_loop_runs_ = false; }
  void restart_frame_loop() { frame_loop_runs_ = true; }
  bool frame_loop_runs() const { return frame_loop_runs_; }

  // Reaches no scene while one is being replaced.
  void touch(TouchPhase phase, const Touch& touch);
  // Actions, then timers in the order in which they were scheduled, then a pending replacement.
  // Returns whether a scene has gone: at the end of its fade, or at once without one. The scene
  // that is then alone has entered already, so that it keeps the images that both ask for.
  bool advance(Duration elapsed);
  platform::Frame frame() const;

 private:
  void run_actions_and_timers(Duration elapsed);
  bool bring_in_pending_scene();

  std::optional<View> view_;
  bool frame_loop_runs_ = true;

  std::shared_ptr<Scene> running_;
  std::shared_ptr<Scene> pending_;
  Transition pending_transition_ = Transition::none;
  std::shared_ptr<Scene> fading_out_;
  Duration faded_{};
  TouchDispatcher dispatcher_;

  // Members only so that a frame allocates nothing.
  std::vector<RunningAction*> active_actions_;
  std::vector<Timer*> due_timers_;
};

}  // namespace engine
