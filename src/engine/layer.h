#pragma once

#include <cstdint>

#include "engine/node.h"

namespace engine {

struct Touch {
  std::int64_t finger = 0;
  Vec2 location;  // in the view
};

// The root of a scene graph: what the scene manager runs.
class Scene final : public Node {};

// A node that can listen for touches.
class Layer : public Node {
 public:
  enum class Touches {
    ignored,
    shared,     // the layers below get them too
    swallowed,  // those that this layer takes go no further
  };

  // The set-up, run once by make_layer.
  virtual bool init() { return true; }
  // Once its scene is alone on screen: at the end of the fade that brought it in, or at once
  // without one. What it asks for here need not be ready for its first frames.
  virtual void entered() {}

  // Returning true takes the touch: its moves and its end then come to this layer.
  virtual bool touch_began(const Touch&) { return true; }
  virtual void touch_moved(const Touch&) {}
  virtual void touch_ended(const Touch&) {}

  Touches touches = Touches::ignored;
};

// Null if there is no memory for the layer or its set-up fails.
template <class LayerType>
LayerType* make_layer() {
  auto* layer = make_node<LayerType>();
  return layer && static_cast<Layer*>(layer)->init() ? layer : nullptr;
}

// A new scene with that one layer; null without one.
inline Scene* make_scene(Layer* layer) {
  Scene* scene = layer ? make_node<Scene>() : nullptr;
  if (scene) scene->add_child(layer);
  return scene;
}

}  // namespace engine
