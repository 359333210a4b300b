#pragma once

#include <array>

#include "scenes/game_layer.h"

namespace keysneak {

// A splash of ten seconds, before the home screen or, after a Next button, the next level.
class LoadingScreen final : public GameLayer {
 public:
  static LoadingScreen* create() { return engine::make_layer<LoadingScreen>(); }
  static engine::Scene* createScene() { return engine::make_scene(create()); }

  bool init() override;
  void touch_moved(const Touch& touch) override;

 private:
  void add_loading_dots();
  void loadingProcess(float);
  void replaceScreen(float);

  std::array<Sprite*, 3> loading_dots{};
  engine::ProgressTimer* loading_bar = nullptr;
  int percent = 0;  // what the label shows: one step behind the bar
  engine::Label* percent_label = nullptr;
};

}  // namespace keysneak
