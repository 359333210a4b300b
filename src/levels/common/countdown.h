#pragma once

namespace keysneak {

class LevelScene;

// The watch on the wall. It counts steps and not time: a stop forgets the step that had begun.
class Countdown {
 public:
  explicit Countdown(LevelScene& level) : level(level) {}

  void start();
  void stop();
  int stars_earned() const;

 private:
  void level_timer(float);

  LevelScene& level;
  int time_left = 100;
};

}  // namespace keysneak
