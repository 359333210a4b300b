#pragma once

#include "engine/engine.h"

namespace keysneak {

inline constexpr char view_title[] = "My Game";

// The library's entry. A host
//   1. calls this, and makes its surface with the attributes that it returns;
//   2. installs a view and calls Engine::run, then Engine::advance and Engine::draw every frame;
//   3. calls the application's background and foreground hooks as it pauses and resumes;
//   4. hands its touches to the scene manager.
platform::GlAttributes prepare_game(engine::Engine& engine);

}  // namespace keysneak
