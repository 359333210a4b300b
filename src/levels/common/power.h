#pragma once

#include <memory>

namespace keysneak {

class LevelScene;

// What a level tells its power. As it stands, this is the power of a level that has none.
class Power {
 public:
  virtual ~Power() = default;

  virtual void level_began() {}
  virtual void officer_touched(int /*k*/) {}
  virtual void prisoner_sent_home() {}
  // At a pause, and at either end of the level.
  virtual void play_stopped() {}
  virtual void play_resumed() {}
  virtual void level_lost() {}

  virtual bool shields_prisoner() const { return false; }
};

std::unique_ptr<Power> make_power(LevelScene& level);

}  // namespace keysneak
