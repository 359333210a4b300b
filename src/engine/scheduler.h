#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/basics.h"

namespace engine {

// What a timer runs. It gets the seconds counted; equal calls share one timer.
template <class Call>
concept TimerCall = std::invocable<Call, float> && std::equality_comparable<Call>;

// A member function together with its object.
template <class Object>
struct Method {
  Object* object;
  void (Object::*function)(float);

  void operator()(float elapsed) const { (object->*function)(elapsed); }
  bool operator==(const Method&) const = default;
};
template <class Object>
Method(Object*, void (Object::*)(float)) -> Method<Object>;

class Scheduler;

class Timer {
 public:
  void run_if_due();
  bool due() const { return !ended_ && !waits_for_next_frame_ && counted_ >= period_; }
  bool scheduled_before(const Timer& other) const { return serial_ < other.serial_; }

 private:
  friend class Scheduler;

  void set_period(Duration period);

  Scheduler* scheduler_ = nullptr;
  std::function<void(float)> call_;
  Duration period_{};
  Duration counted_{};
  std::uint64_t serial_ = 0;
  bool repeats_ = false;
  bool ended_ = false;
  // Added, given a new period or run since the frame's timers were listed.
  bool waits_for_next_frame_ = false;
  bool overdue_ = false;  // its period was cut below the time counted
};

// The timers of one node. What a timer's call schedules on the same node counts from when that call
// fell due, as the call's own next run does: so a single call set to a repeating call's period
// falls due with that run, whatever the frames' lengths.
class Scheduler {
 public:
  Scheduler() = default;
  // Its timers point back at it.
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // A call that repeats already only takes the new period, and keeps the time it has counted.
  // A pending single call stays as it is.
  template <TimerCall Call>
  void schedule(const Call& call, float period) {
    if (Timer* timer = find(call)) return timer->set_period(from_seconds(period));
    add(call, from_seconds(period)).repeats_ = true;
  }

  // A pending single call keeps its time. To a call that repeats, this is a period of 0: it then
  // runs every frame.
  template <TimerCall Call>
  void schedule_once(const Call& call, float delay) {
    if (Timer* timer = find(call)) return timer->set_period(Duration::zero());
    add(call, from_seconds(delay));
  }

  template <TimerCall Call>
  void unschedule(const Call& call) {
    if (Timer* timer = find(call)) timer->ended_ = true;
  }

  // From a timer's call: whether a pending call runs later in this frame.
  template <TimerCall Call>
  bool falls_due_now(const Call& call) {
    const Timer* timer = find(call);
    return timer && timer->due();
  }

  // Counts a frame's time and lists the timers that fall due, which stay valid until the next call.
  void begin_frame(Duration elapsed, std::vector<Timer*>& due);

 private:
  template <class Call>
  Timer* find(const Call& call) {
    for (const auto& timer : timers_) {
      const Call* held = timer->call_.template target<Call>();
      if (!timer->ended_ && held && *held == call) return timer.get();
    }
    return nullptr;
  }

  friend class Timer;

  Timer& add(std::function<void(float)> call, Duration period);

  std::vector<std::unique_ptr<Timer>> timers_;
  Duration lateness_{};  // how long ago the call of one of these that runs now fell due
};

}  // namespace engine
