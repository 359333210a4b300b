#include "hosts/desktop/touch_input.h"

#include <limits>

namespace hosts {

using engine::TouchPhase;
using platform::Vec2;

namespace {

constexpr std::int64_t mouse_finger = std::numeric_limits<std::int64_t>::min();

}  // namespace

void TouchInput::handle(const SDL_Event& event, platform::Size window_size) {
  // SDL can repeat a finger as the mouse and the mouse as a finger; it marks those copies.
  const auto mouse = [&](TouchPhase phase, const auto& pointer) {
    if (pointer.which == SDL_TOUCH_MOUSEID) return;
    send(phase, mouse_finger,
         {static_cast<float>(pointer.x) / window_size.width,
          static_cast<float>(pointer.y) / window_size.height});
  };
  const auto finger = [&](TouchPhase phase) {
    if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
    send(phase, event.tfinger.fingerId, {event.tfinger.x, event.tfinger.y});
  };

  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) mouse(TouchPhase::began, event.button);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) mouse(TouchPhase::ended, event.button);
      break;
    case SDL_MOUSEMOTION:
      // Where the mouse cannot be captured, we learn only now that it was let go outside.
      mouse(event.motion.state & SDL_BUTTON_LMASK ? TouchPhase::moved : TouchPhase::ended,
            event.motion);
      break;
    case SDL_FINGERDOWN:
      return finger(TouchPhase::began);
    case SDL_FINGERMOTION:
      return finger(TouchPhase::moved);
    case SDL_FINGERUP:
      return finger(TouchPhase::ended);
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) lift_all();
      break;
  }
}

void TouchInput::lift_all() {
  while (!held_.empty()) send(TouchPhase::ended, held_.begin()->first, held_.begin()->second);
}

void TouchInput::send(TouchPhase phase, std::int64_t finger, Vec2 place) {
  // Only a finger that is up can begin, and only one that is down can move or end.
  if (held_.contains(finger) == (phase == TouchPhase::began)) return;
  if (phase == TouchPhase::ended) {
    held_.erase(finger);
  } else {
    held_[finger] = place;
  }
  const platform::Size view = scenes_.view_size();
  scenes_.touch(phase, {finger, {place.x * view.width, (1 - place.y) * view.height}});
}

}  // namespace hosts
