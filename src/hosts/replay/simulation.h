#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "hosts/replay/recorder.h"

namespace hosts {

// A sprite, progress timer, label or menu item, as it is now.
struct NodeState {
  std::string image;        // of a label, its text
  platform::Vec2 position;  // in the view
  platform::Vec2 scale;
  float rotation = 0;
  int opacity = 0;
  bool visible = false;
  float percentage = 0;
};

struct Setup {
  std::optional<int> level;  // takes the loading screen's place at once
  std::vector<std::uint32_t> random{0};
  platform::Size view_size{1024, 768};
  int frames_per_second = 60;
};

// One run of the game, from the start of its process, on a simulated clock.
class Simulation {
 public:
  using Sink = std::function<void(double seconds, const Record&)>;

  // Launches the game and runs frame 0.
  Simulation(const Setup& setup, platform::Graphics& graphics, platform::Store& store, Sink sink);

  // Runs the frames up to the one nearest that time.
  void run_until(double seconds);
  void run_frame();
  double now() const;

  // Of the running scene, in draw order.
  std::vector<NodeState> nodes();
  // Of those whose image starts so.
  std::vector<NodeState> nodes(std::string_view image);
  // The topmost of those; throws if there is none.
  NodeState node(std::string_view image);
  // Whether a player can see one of those.
  bool shows(std::string_view image);
  // Presses and lifts on the topmost node with that image.
  void tap(std::string_view image, int finger);
  engine::Engine& engine() { return engine_; }

  // When that frame begins.
  static engine::Duration time_of(std::int64_t frame, int frames_per_second);

 private:
  int frames_per_second_;
  std::int64_t frame_ = 0;
  Recorder recorder_;
  ScriptedRandom random_;
  engine::Engine engine_;
};

}  // namespace hosts
