#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/basics.h"

namespace engine {

class Node;

// A change to a node over time. The kinds are in actions.h.
class Action {
 public:
  struct Run {
    Node& node;
    bool stopped = false;  // a callback may set this in the middle of a step
  };

  virtual ~Action() = default;

  // Takes the node as it is now for the starting point. Called again for each repetition.
  virtual void start(Node& node) = 0;
  // Once the action is over, returns the part of `elapsed` that it did not need.
  virtual std::optional<Duration> advance(Run& run, Duration elapsed) = 0;
};

using ActionPtr = std::unique_ptr<Action>;

// Names a running action within its node. The default value names none.
enum class ActionId : std::uint64_t {};

struct RunningAction {
  ActionId id;
  ActionPtr action;
  Action::Run run;

  void advance(Duration elapsed);
};

// The actions of one node. They run side by side, the newest last, so it has the last word.
class ActionList {
 public:
  explicit ActionList(Node& node) : node_(node) {}

  ActionId run(ActionPtr action);
  // A stopped action leaves the node as it is, and its later steps never come.
  void stop(ActionId id);
  void stop_all();

  // Lists the actions to advance in this frame, which stay valid until the next call.
  void begin_frame(std::vector<RunningAction*>& active);

 private:
  Node& node_;
  std::vector<std::unique_ptr<RunningAction>> running_;
  std::uint64_t started_ = 0;
};

}  // namespace engine
