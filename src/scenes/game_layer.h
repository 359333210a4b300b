#pragma once

#include <string>

#include "engine/layer.h"
#include "engine/sprite.h"

namespace keysneak {

using engine::Sprite;
using engine::Touch;
using engine::Vec2;

// Layouts are in design units, the pixels of this screen, and `to_pixels` stretches them to the
// view; nodes and touches are in view pixels. Every host gives a view of this size, where the two
// are one; only tests ask for others.
inline constexpr engine::Size design_size{1024, 768};
inline constexpr Vec2 screen_centre{design_size.width / 2, design_size.height / 2};

// What every scene of the game does alike: scale to the view, and follow the finger.
class GameLayer : public engine::Layer {
 public:
  void touch_moved(const Touch& touch) override;
  void touch_ended(const Touch& touch) override;

  Vec2 to_pixels(Vec2 design_point) const;
  // The scale at which a sprite has its designed size.
  Vec2 full_scale() const { return {scaleFactorx, scaleFactory}; }

  // Adds the sprite at full scale, over all that is there.
  Sprite* add_sprite(const std::string& file, Vec2 design_point);
  Sprite* add_more_games_button(Vec2 design_point);

 protected:
  void measure_view();
  void log_view_size() const;
  void log_scale_factors() const;
  // The first steps of a menu's set-up.
  void set_up_menu();

  bool is_touched(const engine::Node* node) const;
  void serve_more_games_button(Sprite* button);

  Vec2 touch_location;
  engine::Size win_size;
  float scaleFactorx = 0;
  float scaleFactory = 0;

 private:
  engine::ActionPtr more_games_pulse() const;
};

// Gives a scene class its two factories. Both yield null if the set-up fails.
template <class SceneClass>
struct SceneFactories {
  static SceneClass* create() { return engine::make_layer<SceneClass>(); }
  static engine::Scene* scene() { return engine::make_scene(create()); }
};

}  // namespace keysneak
