/*
 * Feeds hand-made SDL events to the desktop input and checks which touches reach a listening layer
 * in a real engine. Events are given for a 1280 by 720 window, and the listener notes places in a
 * view of 1024 by 768 whose y runs upwards. Each check takes what was heard so far, so the next
 * one starts from an empty list.
 */
#include "hosts/desktop/touch_input.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "support/game.h"
#include "support/listeners.h"

namespace tests {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class DesktopTouches : public testing::Test {
 protected:
  DesktopTouches() { game_.engine().scenes().run_first_scene(engine::make_scene(listener_)); }

  void button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 mouse = 0) {
    send({.button = {.type = type, .which = mouse, .button = button, .x = x, .y = y}});
  }
  void motion(int x, int y, Uint32 buttons) {
    send({.motion = {.type = SDL_MOUSEMOTION, .state = buttons, .x = x, .y = y}});
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    send({.tfinger = {.type = type, .touchId = device, .fingerId = id, .x = x, .y = y}});
  }
  void lose_focus() {
    send({.window = {.type = SDL_WINDOWEVENT, .event = SDL_WINDOWEVENT_FOCUS_LOST}});
  }

  // Empties only the list of places; the set of finger numbers keeps growing through the test.
  std::vector<std::string> take_heard() { return std::exchange(listener_->by_place, {}); }
  std::size_t fingers_seen() const { return listener_->fingers.size(); }

 private:
  void send(const SDL_Event& event) { input_.handle(event, {1280, 720}); }

  // The game comes before the input, which is built on its scenes.
  Game game_;
  TouchListener* listener_ = engine::make_layer<TouchListener>();
  hosts::TouchInput input_{game_.engine().scenes()};
};

TEST_F(DesktopTouches, OnlyTheLeftButtonTouchesTheStretchedView) {
  motion(10, 10, 0);
  button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
  motion(20, 20, SDL_BUTTON_RMASK);
  // 320 of 1280 becomes 256 of 1024, and 180 from the top of 720 becomes 576 from the bottom of
  // 768.
  button(SDL_MOUSEBUTTONDOWN, 320, 180);
  // Releasing another button must not end the left button's touch, so the next motion still counts
  // as a move.
  button(SDL_MOUSEBUTTONUP, 320, 180, SDL_BUTTON_RIGHT);
  motion(640, 720, SDL_BUTTON_LMASK);
  button(SDL_MOUSEBUTTONUP, 1280, 0);
  EXPECT_THAT(take_heard(), ElementsAre("began 256 576", "moved 512 0", "ended 1024 768"));
}

TEST_F(DesktopTouches, FingersAndTheMouseAreTouchesOfTheirOwn) {
  // SDL gives finger positions as fractions of the window, so 0.25, 0.25 is the same place as
  // pixel 320, 180.
  finger(SDL_FINGERDOWN, 0, 0.25f, 0.25f);
  finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
  button(SDL_MOUSEBUTTONDOWN, 0, 0);
  finger(SDL_FINGERUP, 0, 0.25f, 0.25f);
  finger(SDL_FINGERMOTION, 1, 0.75f, 1);
  EXPECT_THAT(take_heard(), ElementsAre("began 256 576", "began 512 384", "began 0 768",
                                        "ended 256 576", "moved 768 0"));
  // The mouse needs a number that neither finger has, or the set would hold only two.
  EXPECT_EQ(fingers_seen(), 3u);
}

TEST_F(DesktopTouches, ATouchNeverArrivesTwice) {
  finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f);
  // SDL can report a finger as a mouse too, and a mouse as a finger, marking the copy with a
  // special id. The copy must be dropped in both directions.
  button(SDL_MOUSEBUTTONDOWN, 640, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  EXPECT_THAT(take_heard(), ElementsAre("began 512 384"));

  button(SDL_MOUSEBUTTONDOWN, 320, 180);
  finger(SDL_FINGERDOWN, 1, 0.25f, 0.25f, SDL_MOUSE_TOUCHID);
  EXPECT_THAT(take_heard(), ElementsAre("began 256 576"));
}

TEST_F(DesktopTouches, AReleaseOutsideEndsTheTouchWhetherOrNotItIsReported) {
  button(SDL_MOUSEBUTTONDOWN, 320, 180);
  button(SDL_MOUSEBUTTONUP, -320, 180);
  EXPECT_THAT(take_heard(), ElementsAre("began 256 576", "ended -256 576"));

  button(SDL_MOUSEBUTTONDOWN, 320, 180);
  // A motion with no button held shows that the release went unreported, so it ends the touch at
  // its own place. The second motion finds nothing left to end.
  motion(0, 180, 0);
  motion(10, 180, 0);
  EXPECT_THAT(take_heard(), ElementsAre("began 256 576", "ended 0 576"));
}

TEST_F(DesktopTouches, LosingTheFocusEndsEveryTouchOnceWhereItWas) {
  button(SDL_MOUSEBUTTONDOWN, 0, 0);
  motion(320, 180, SDL_BUTTON_LMASK);
  finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f);
  take_heard();

  lose_focus();
  // The mouse ends where it last moved, 256 576, not where it began, 0 768. The order of the two
  // endings is left open.
  EXPECT_THAT(take_heard(), UnorderedElementsAre("ended 256 576", "ended 512 384"));

  // The button and finger are still physically down, so their late events must neither revive a
  // touch nor end it again.
  motion(330, 180, SDL_BUTTON_LMASK);
  button(SDL_MOUSEBUTTONUP, 330, 180);
  finger(SDL_FINGERUP, 4, 0.5f, 0.5f);
  EXPECT_THAT(take_heard(), IsEmpty());
}

}  // namespace
}  // namespace tests
