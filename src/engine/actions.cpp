/*
 * Builds the actions that nodes run. The factories at the end wrap either a Timed action, which
 * sets the node from the time passed, or a class that drives other actions. These work together
 * through the result of advance: nullopt means still running, and a value is the time left over,
 * which Sequence and RepeatForever hand to whatever starts next, so chains keep time at any frame
 * rate. An action must be started before it is first advanced, and again before each repetition.
 */
#include "engine/actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/sprite.h"

namespace engine::actions {
namespace {

// Takes a fixed time, and gives the node a state that depends only on the time passed.
class Timed : public Action {
 public:
  explicit Timed(Duration length) : length_(length) {}

  void start(Node& node) override {
    passed_ = Duration::zero();
    // An action without length is applied in advance alone. Otherwise a callback from `call` would
    // run twice, the first time as soon as the action was started.
    if (length_ > Duration::zero()) apply(node, passed_, length_);
  }

  // With a length of 1 s and 0.9 s passed, a step of 0.3 s applies the state at 1 s and returns
  // the 0.2 s left over.
  std::optional<Duration> advance(Run& run, Duration elapsed) final {
    passed_ += elapsed;
    apply(run.node, std::min(passed_, length_), length_);
    if (passed_ < length_) return std::nullopt;
    return passed_ - length_;
  }

 private:
  // `passed` never exceeds `length`; both are zero for an instant action.
  virtual void apply(Node& node, Duration passed, Duration length) = 0;

  Duration length_;
  Duration passed_{};
};

class Effect final : public Timed {
 public:
  using Function = std::function<void(Node&, Duration passed)>;

  Effect(Duration length, Function function) : Timed(length), function_(std::move(function)) {}

 private:
  void apply(Node& node, Duration passed, Duration) override { function_(node, passed); }

  Function function_;
};

ActionPtr effect(Duration length, Effect::Function function) {
  return std::make_unique<Effect>(length, std::move(function));
}

class Tween final : public Timed {
 public:
  Tween(float seconds, Vec2 Node::* property, Vec2 target, Ease ease)
      : Timed(from_seconds(seconds)), property_(property), target_(target), ease_(ease) {}

  // Reads the origin first, because Timed::start already applies the state at time 0 from it. On a
  // repetition the origin is wherever the node is by then, so a move_to repeated on its own stays
  // at its target.
  void start(Node& node) override {
    origin_ = node.*property_;
    Timed::start(node);
  }

 private:
  void apply(Node& node, Duration passed, Duration length) override {
    // The end is set exactly, free of rounding from the interpolation. This also keeps a zero
    // length away from the division.
    node.*property_ = passed == length
                          ? target_
                          : lerp(origin_, target_, eased(to_seconds(passed) / to_seconds(length)));
  }

  // Both curves keep 0 at 0 and take 1 to 1. Halfway, sine_in has covered about 0.29 of the way
  // and sine_out about 0.71.
  float eased(float fraction) const {
    constexpr float quarter_turn = std::numbers::pi_v<float> / 2;
    if (ease_ == Ease::sine_in) return 1 - std::cos(fraction * quarter_turn);
    if (ease_ == Ease::sine_out) return std::sin(fraction * quarter_turn);
    return fraction;
  }

  Vec2 Node::* property_;
  Vec2 origin_;
  Vec2 target_;
  Ease ease_;
};

// Needs at least one step, since start goes straight to the first. Each later step is started only
// when the one before is over, so it begins from the node as that one left it.
class Sequence final : public Action {
 public:
  explicit Sequence(std::vector<ActionPtr> steps) : steps_(std::move(steps)) {}

  void start(Node& node) override {
    current_ = 0;
    steps_.front()->start(node);
  }

  std::optional<Duration> advance(Run& run, Duration elapsed) override {
    std::optional<Duration> left = steps_[current_]->advance(run, elapsed);
    // Steps of 0.1 s and 0.5 s, given 0.3 s at once, finish the first and put 0.2 s into the
    // second. If a callback stops the action, no further step is started.
    while (left && !run.stopped && ++current_ < steps_.size()) {
      steps_[current_]->start(run.node);
      left = steps_[current_]->advance(run, *left);
    }
    return left;
  }

 private:
  std::vector<ActionPtr> steps_;
  std::size_t current_ = 0;
};

class Spawn final : public Action {
 public:
  explicit Spawn(std::vector<ActionPtr> strands) : strands_(std::move(strands)) {}

  void start(Node& node) override {
    unfinished_.clear();
    for (const ActionPtr& strand : strands_) {
      strand->start(node);
      unfinished_.push_back(strand.get());
    }
  }

  std::optional<Duration> advance(Run& run, Duration elapsed) override {
    // The strand that ends last leaves the least time over: strands of 0.1 s and 0.3 s given 0.4 s
    // leave 0.3 s and 0.1 s, so 0.1 s is returned.
    Duration least_left = elapsed;
    for (Action*& strand : unfinished_) {
      if (run.stopped) break;
      if (const auto left = strand->advance(run, elapsed)) {
        least_left = std::min(least_left, *left);
        // Cleared here and erased after the loop, so that the iteration stays valid and a finished
        // strand is not advanced again.
        strand = nullptr;
      }
    }
    std::erase(unfinished_, nullptr);
    if (!unfinished_.empty()) return std::nullopt;
    return least_left;
  }

 private:
  std::vector<ActionPtr> strands_;
  std::vector<Action*> unfinished_;
};

class RepeatForever final : public Action {
 public:
  explicit RepeatForever(ActionPtr action) : action_(std::move(action)) {}

  void start(Node& node) override { action_->start(node); }

  std::optional<Duration> advance(Run& run, Duration elapsed) override {
    // A fresh action of 0.1 s given 0.25 s ends twice and is then 0.05 s into its third run.
    while (const auto left = action_->advance(run, elapsed)) {
      // Starting again would still change the node, because start applies the first state.
      if (run.stopped) break;
      action_->start(run.node);
      if (*left == elapsed) break;  // an action that takes no time runs once a frame
      elapsed = *left;
    }
    return std::nullopt;
  }

 private:
  ActionPtr action_;
};

}  // namespace

ActionPtr move_to(float seconds, Vec2 position, Ease ease) {
  return std::make_unique<Tween>(seconds, &Node::position, position, ease);
}

ActionPtr scale_to(float seconds, Vec2 scale) {
  return std::make_unique<Tween>(seconds, &Node::scale, scale, Ease::none);
}

ActionPtr delay(float seconds) {
  return effect(from_seconds(seconds), [](Node&, Duration) {});
}

// One second with 2 blinks gives 0.5 s each: shown for 0.25 s, hidden for 0.25 s. The node ends up
// visible, as the full time starts a new period. `blinks` must not be 0.
ActionPtr blink(float seconds, int blinks) {
  const Duration each = from_seconds(seconds) / blinks;
  return effect(from_seconds(seconds),
                [each](Node& node, Duration passed) { node.visible = passed % each < each / 2; });
}

// Needs at least one file and a frame time above zero. The textures are fetched here, when the
// action is built, not while it plays.
ActionPtr animate(const std::vector<std::string>& files, float seconds_per_frame) {
  std::vector<TexturePtr> frames;
  for (const std::string& file : files) frames.push_back(textures().get(file));
  const Duration each = from_seconds(seconds_per_frame);
  return effect(each * frames.size(), [frames, each](Node& node, Duration passed) {
    // At the very end the division gives the number of frames, one past the last index: three
    // frames of 0.1 s give 3 at 0.3 s, which is held to 2.
    const auto frame = std::min(static_cast<std::size_t>(passed / each), frames.size() - 1);
    static_cast<Sprite&>(node).set_texture(frames[frame]);
  });
}

ActionPtr show() {
  // Takes no time, so a sequence goes on to its next step in the same frame.
  return effect({}, [](Node& node, Duration) { node.visible = true; });
}

ActionPtr hide() {
  return effect({}, [](Node& node, Duration) { node.visible = false; });
}

ActionPtr call(std::function<void()> callback) {
  return effect({}, [callback = std::move(callback)](Node&, Duration) { callback(); });
}

ActionPtr repeat_forever(ActionPtr action) {
  return std::make_unique<RepeatForever>(std::move(action));
}

ActionPtr sequence_of(std::vector<ActionPtr> steps) {
  return std::make_unique<Sequence>(std::move(steps));
}

ActionPtr spawn_of(std::vector<ActionPtr> strands) {
  return std::make_unique<Spawn>(std::move(strands));
}

}  // namespace engine::actions
