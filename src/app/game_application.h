/*
 * The game's side of the engine's hooks; it holds no state of its own.
 */
#pragma once

#include "engine/engine.h"

namespace keysneak {

class GameApplication final : public engine::Application {
 public:
  bool launch() override;
  void enter_background() override;
  void enter_foreground() override;
  platform::GlAttributes gl_attributes() const override;
};

}  // namespace keysneak
