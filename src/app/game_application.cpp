/*
 * Starts the game on its loading screen, and stops or restarts the frame loop as the app leaves or
 * returns to the foreground.
 */
#include "app/game_application.h"

#include "app/entry.h"
#include "app/progress.h"
#include "scenes/loading_screen.h"

namespace keysneak {

bool GameApplication::launch() {
  if (!engine::scenes().view()) engine::scenes().install_view({.title = view_title});
  engine::scenes().run_first_scene(LoadingScreen::createScene());
  // The loading scene has already been set up and entered by now, so whatever it read of `Level`
  // there was still the initial 0.
  load_progress();
  return true;
}

void GameApplication::enter_background() {
  engine::scenes().stop_frame_loop();
}

void GameApplication::enter_foreground() {
  engine::scenes().restart_frame_loop();
}

platform::GlAttributes GameApplication::gl_attributes() const {
  return {.red_bits = 8,
          .green_bits = 8,
          .blue_bits = 8,
          .alpha_bits = 8,
          .depth_bits = 24,
          .stencil_bits = 8};
}

}  // namespace keysneak
