/*
 * Plays the game on a clock that moves only when a frame is run. The constructor launches the game
 * and runs frame 0, and run_until and run_frame then advance the engine by one frame's length at a
 * time. The time is worked out from the frame count alone, and stamps each record the game causes.
 * The queries look at the running scene as it stands, and tap sends touches without running a
 * frame.
 */
#include "hosts/replay/simulation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/entry.h"
#include "app/globals.h"
#include "engine/sprite.h"
#include "levels/level_list.h"

namespace hosts {

// The members are built in the order of their declaration: the frame count and rate before the
// recorder, whose sink calls now(), and the engine last, since it takes services made of the
// recorder and the random values. The sink holds `this`, so a Simulation has to stay where it was
// built.
Simulation::Simulation(const Setup& setup, platform::Graphics& graphics, platform::Store& store,
                       Sink sink)
    : frames_per_second_(setup.frames_per_second),
      recorder_(store,
                [this, sink = std::move(sink)](const Record& record) { sink(now(), record); }),
      random_(setup.random),
      engine_(recorder_.services(random_)) {
  // The launch leaves these to the process's start, and one process may simulate many.
  keysneak::MUSIC = 1;
  keysneak::Is_Levevl = 0;

  keysneak::prepare_game(engine_);
  engine_.scenes().install_view({.title = keysneak::view_title, .size = setup.view_size});
  engine_.run(graphics);
  if (setup.level) {
    // Comes before the first advance, so the level's scene is the one that gets frame 0.
    engine_.scenes().replace_scene(keysneak::level_scene(*setup.level), engine::Transition::none);
  }
  // Frame 0 has no length, and the frame count stays at 0.
  engine_.advance({});
}

// At 60 frames a second, 0.51 seconds is 30.6 frames, so this runs up to frame 31. A time already
// reached runs nothing.
void Simulation::run_until(double seconds) {
  while (frame_ < std::llround(seconds * frames_per_second_)) run_frame();
}

void Simulation::run_frame() {
  // Counted first, so that records made during the frame carry its own time and not that of the
  // one before.
  ++frame_;
  engine_.advance(time_of(frame_, frames_per_second_) - time_of(frame_ - 1, frames_per_second_));
}

// Rounding each frame's time, and not its length, keeps the errors from adding up. The whole
// seconds come first, as the frame count in nanoseconds can overflow long before the clock would.
engine::Duration Simulation::time_of(std::int64_t frame, int frames_per_second) {
  // Frame 100 at 60 a second is 1 whole second and 40 sixtieths.
  const std::chrono::seconds whole(frame / frames_per_second);
  return whole +
         engine::Duration(std::chrono::seconds(frame % frames_per_second)) / frames_per_second;
}

double Simulation::now() const {
  return static_cast<double>(frame_) / frames_per_second_;
}

std::vector<NodeState> Simulation::nodes() {
  std::vector<NodeState> states;
  engine_.scenes().running_scene()->visit([&](engine::Node& node) {
    const auto* sprite = dynamic_cast<engine::Sprite*>(&node);
    if (!sprite) return;
    const auto* gauge = dynamic_cast<engine::ProgressTimer*>(&node);
    // Only the position is taken through the parents, into the view. Scale, rotation, opacity and
    // visibility are the node's own, whatever its parents have.
    states.push_back({.image = sprite->texture().name,
                      .position = node.parent_to_view().apply(node.position),
                      .scale = node.scale,
                      .rotation = node.rotation,
                      .opacity = node.opacity,
                      .visible = node.visible,
                      .percentage = gauge ? gauge->percentage() : 0});
  });
  return states;
}

// Matches the start of the name, so "key" also finds "key_on.png", and an empty text finds every
// node listed.
std::vector<NodeState> Simulation::nodes(std::string_view image) {
  std::vector<NodeState> found = nodes();
  std::erase_if(found, [&](const NodeState& node) { return !node.image.starts_with(image); });
  return found;
}

NodeState Simulation::node(std::string_view image) {
  const std::vector<NodeState> found = nodes(image);
  if (found.empty()) throw std::runtime_error("no node shows " + std::string(image));
  return found.back();
}

// Goes by the point at the node's position, not by the area it covers, and does not ask whether
// another node lies on top.
bool Simulation::shows(std::string_view image) {
  const auto view = platform::Rect::of(engine_.scenes().view_size());
  return std::ranges::any_of(nodes(image), [&](const NodeState& node) {
    return node.visible && node.opacity > 0 && node.scale.x > 0 && view.contains(node.position);
  });
}

void Simulation::tap(std::string_view image, int finger) {
  // The position is looked up once, before the press, since the press may move the node or change
  // the scene.
  const engine::Touch touch{finger, node(image).position};
  engine_.scenes().touch(engine::TouchPhase::began, touch);
  engine_.scenes().touch(engine::TouchPhase::ended, touch);
}

}  // namespace hosts
