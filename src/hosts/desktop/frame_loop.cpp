#include "hosts/desktop/frame_loop.h"

#include <algorithm>
#include <csignal>
#include <thread>
#include <utility>

namespace hosts {
namespace {

volatile std::sig_atomic_t signalled = 0;

void note_signal(int) {
  signalled = 1;
}

}  // namespace

void FrameLoop::end_on_signals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::signal(SIGINT, note_signal);
  std::signal(SIGTERM, note_signal);
  std::signal(SIGHUP, note_signal);  // the terminal was closed
  // A broken pipe is for the write to report, and no game is ever written to one.
  std::signal(SIGPIPE, SIG_IGN);
}

FrameLoop::FrameLoop(engine::Engine& engine, Window& window)
    : engine_(engine), window_(window), input_(engine.scenes()) {}

void FrameLoop::run() {
  while (!closed_ && !signalled) {
    SDL_Event event;
    if (engine_.scenes().frame_loop_runs()) {
      play_frame();
      wait_for_next_frame();
    } else if (SDL_WaitEventTimeout(&event, 100)) {  // a signal does not end the wait
      handle(event);
    }
    while (SDL_PollEvent(&event)) handle(event);
  }
}

void FrameLoop::handle(const SDL_Event& event) {
  input_.handle(event, window_.size());
  if (event.type == SDL_QUIT) closed_ = true;
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      return set_in_background(true);
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      return set_in_background(false);
  }
}

// One change comes as several events, but the hooks come in pairs.
void FrameLoop::set_in_background(bool in_background) {
  if (std::exchange(in_background_, in_background) == in_background) return;
  if (in_background) {
    input_.lift_all();
    engine_.application().enter_background();
  } else {
    engine_.application().enter_foreground();
  }
}

void FrameLoop::play_frame() {
  const Clock::time_point now = Clock::now();
  engine_.advance(now - std::exchange(last_frame_, now));
  engine_.draw();
  SDL_RenderPresent(window_.renderer());
}

// Some drivers promise vsync and do not wait. This pace is a shade quicker than the display's, so
// where vsync works, that sets the pace.
void FrameLoop::wait_for_next_frame() {
  const auto period = Clock::duration(std::chrono::seconds(1)) / (window_.refresh_rate() + 1);
  next_frame_ = std::max(next_frame_ + period, Clock::now());
  std::this_thread::sleep_until(next_frame_);
}

}  // namespace hosts
