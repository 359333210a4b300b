#include "engine/scheduler.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// A scheduler's lateness while a call runs, and none once it returns or throws.
class Lateness {
 public:
  Lateness(Duration& held, Duration value) : held_(held) { held_ = value; }
  Lateness(const Lateness&) = delete;
  Lateness& operator=(const Lateness&) = delete;
  ~Lateness() { held_ = Duration::zero(); }

 private:
  Duration& held_;
};

}  // namespace

void Timer::run_if_due() {
  if (!due()) return;
  const float elapsed = to_seconds(counted_);
  // The overshoot carries over, but never so much that runs pile up.
  counted_ = overdue_ ? Duration::zero() : std::min(counted_ - period_, period_);
  overdue_ = false;
  ended_ = !repeats_;            // before the call, which may want to schedule itself again
  waits_for_next_frame_ = true;  // runs at most once a frame
  const Lateness late(scheduler_->lateness_, counted_);
  call_(elapsed);
}

void Timer::set_period(Duration period) {
  if (!repeats_ || period == period_) return;
  period_ = period;
  waits_for_next_frame_ = true;
  overdue_ = counted_ > period;
}

Timer& Scheduler::add(std::function<void(float)> call, Duration period) {
  static std::uint64_t next_serial = 0;
  Timer& timer = *timers_.emplace_back(std::make_unique<Timer>());
  timer.scheduler_ = this;
  timer.call_ = std::move(call);
  timer.period_ = period;
  timer.counted_ = lateness_;
  timer.waits_for_next_frame_ = true;
  timer.serial_ = next_serial++;
  return timer;
}

void Scheduler::begin_frame(Duration elapsed, std::vector<Timer*>& due) {
  std::erase_if(timers_, [](const auto& timer) { return timer->ended_; });
  for (const auto& timer : timers_) {
    timer->counted_ += elapsed;
    timer->waits_for_next_frame_ = false;
    if (timer->counted_ >= timer->period_) due.push_back(timer.get());
  }
}

}  // namespace engine
