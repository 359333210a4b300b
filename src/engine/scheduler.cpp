#include "engine/scheduler.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// How long ago the call that runs now fell due.
Duration lateness{};

}  // namespace

void Timer::run_if_due() {
  if (!due()) return;
  const float elapsed = to_seconds(counted_);
  // The overshoot carries over, but never so much that runs pile up.
  counted_ = overdue_ ? Duration::zero() : std::min(counted_ - period_, period_);
  overdue_ = false;
  ended_ = !repeats_;  // before the call, which may want to schedule itself again
  lateness = counted_;
  call_(elapsed);
  lateness = Duration::zero();
}

void Timer::set_period(Duration period) {
  if (!repeats_ || period == period_) return;
  period_ = period;
  retimed_this_frame_ = true;
  overdue_ = counted_ > period;
}

Timer& Scheduler::add(std::function<void(float)> call, Duration period) {
  static std::uint64_t next_serial = 0;
  Timer& timer = *timers_.emplace_back(std::make_unique<Timer>());
  timer.call_ = std::move(call);
  timer.period_ = period;
  timer.counted_ = lateness;
  timer.serial_ = next_serial++;
  return timer;
}

void Scheduler::begin_frame(Duration elapsed, std::vector<Timer*>& due) {
  std::erase_if(timers_, [](const auto& timer) { return timer->ended_; });
  for (const auto& timer : timers_) {
    timer->counted_ += elapsed;
    timer->retimed_this_frame_ = false;
    if (timer->counted_ >= timer->period_) due.push_back(timer.get());
  }
}

}  // namespace engine
