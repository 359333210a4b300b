/*
 * Hands a new application to the host's engine and returns the GL attributes it asks for. The log
 * service must exist before the call.
 */
#include "app/entry.h"

#include "app/game_application.h"

namespace keysneak {
namespace {

engine::Application& init_hook(engine::Engine& engine) {
  engine::services().log.debug("main", "Creating the application");
  return engine.install_application(std::make_unique<GameApplication>());
}

}  // namespace

platform::GlAttributes prepare_game(engine::Engine& engine) {
  return init_hook(engine).gl_attributes();
}

}  // namespace keysneak
