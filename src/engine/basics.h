#pragma once

#include <chrono>

#include "platform/geometry.h"

namespace engine {

using platform::Polygon;
using platform::Rect;
using platform::Size;
using platform::Transform;
using platform::Vec2;

// Time is counted in integers, so that twenty ticks of 0.1 s are exactly 2 s.
using Duration = std::chrono::nanoseconds;

// Rounds to whole microseconds, which drops the error in a float such as 0.1f.
constexpr Duration from_seconds(float seconds) {
  return std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(seconds));
}

constexpr float to_seconds(Duration time) {
  return std::chrono::duration<float>(time).count();
}

}  // namespace engine
