#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/replay/blind_graphics.h"
#include "hosts/replay/simulation.h"
#include "platform/memory_store.h"

namespace tests {

using hosts::NodeState;
using platform::Vec2;

inline constexpr Vec2 empty_ground{600, 40};

// What a test changes around the game.
struct Options {
  platform::Store* store = nullptr;        // by default an empty one
  bool harmless_sweeps = false;            // the detection line has no size, so it never catches
  platform::Graphics* graphics = nullptr;  // by default one that only reads the images' sizes
};
inline constexpr Options harmless{.harmless_sweeps = true};

// The real images' sizes, and a list of those that the game asked for.
class WatchedGraphics final : public hosts::BlindGraphics {
 public:
  explicit WatchedGraphics(bool harmless_sweeps);
  std::unique_ptr<platform::Image> load_image(const std::string& file) override;

  std::vector<std::string> loaded;

 private:
  bool harmless_sweeps_;
};

// The game from the front: touches and time go in; nodes, sounds, ads and stored keys come out.
// Only one can exist at a time.
class Game {
 public:
  explicit Game(const hosts::Setup& setup = {}, const Options& options = {});

  double now() const { return simulation_.now(); }
  Game& at(double seconds);
  Game& wait(double seconds) { return at(now() + seconds); }
  // Until a player can see a node with that image; throws if none comes in ten minutes.
  Game& wait_for(const std::string& image);

  // In view pixels.
  void press(Vec2 point, int finger = 0);
  void drag(Vec2 point, int finger = 0);
  void lift(int finger = 0);
  void hold_officer(int k, int finger = 0) { press(officer(k).position, finger); }
  // Presses and lifts on the topmost node with that image.
  void tap(const std::string& image, int finger = 9) { simulation_.tap(image, finger); }

  std::vector<NodeState> nodes() { return simulation_.nodes(); }
  // Of the nodes whose image starts so, in draw order.
  std::vector<NodeState> all(const std::string& image) { return simulation_.nodes(image); }
  // The topmost of those; throws if there is none.
  NodeState node(const std::string& image) { return simulation_.node(image); }
  // Whether a player can see one of those.
  bool shows(const std::string& image) { return simulation_.shows(image); }

  NodeState officer(int k) { return all("Police").at(k - 1); }
  int officer_count() { return static_cast<int>(all("Police").size()); }
  NodeState prisoner();
  NodeState beam() { return all("Level_light1.png").front(); }
  NodeState line() { return all("line.png").front(); }
  float key_meter() { return node("Level_fill_progress.png").percentage; }
  float time_left() { return node("Level_watch_progrssfill.png").percentage; }
  bool is_lost() { return shows("Game-Over.png"); }
  bool is_won() { return shows("Level-Complete.png"); }

  // What crossed the platform boundary since the last call, each with its fields joined by blanks:
  // "effect Button.mp3 once".
  std::vector<std::string> take_events();
  // When, in the whole run, events that start so came.
  std::vector<double> times_of(const std::string& event) const;

  engine::Engine& engine() { return simulation_.engine(); }
  const std::vector<std::string>& loaded_images() const { return graphics_.loaded; }

 private:
  std::vector<std::pair<double, std::string>> events_;
  std::size_t events_taken_ = 0;
  std::map<int, Vec2> fingers_;
  platform::MemoryStore own_store_;
  WatchedGraphics graphics_;
  hosts::Simulation simulation_;
};

// A store as it is after that many levels were completed in sequence.
platform::MemoryStore store_after(int levels);

}  // namespace tests

namespace platform {
inline void PrintTo(Vec2 point, std::ostream* out) {
  *out << '(' << point.x << ", " << point.y << ')';
}
}  // namespace platform
