#pragma once

#include "scenes/game_layer.h"

namespace keysneak {

// The title screen, and the one place where the music starts.
class Home_Screen final : public GameLayer, public SceneFactories<Home_Screen> {
 public:
  bool init() override;
  bool touch_began(const Touch& touch) override;

 private:
  void play();
  void toggle_sound();

  Sprite* play_button = nullptr;
  Sprite* sound_toggle = nullptr;
  Sprite* more_games_button = nullptr;
};

}  // namespace keysneak
