/*
 * Places nodes and draws the scene graph. to_parent maps a node's own coordinates to its parent's;
 * draw multiplies these maps on the way down, while parent_to_view climbs the parents to get the
 * same product for a single node.
 */
#include "engine/node.h"

#include <cmath>
#include <numbers>

namespace engine {

Transform Node::to_parent() const {
  const double angle = rotation * std::numbers::pi / 180;
  const auto cosine = static_cast<float>(std::cos(angle));
  const auto sine = static_cast<float>(std::sin(angle));
  Transform transform{Vec2{cosine, -sine} * scale.x, Vec2{sine, cosine} * scale.y, {}};
  const Size own = size();
  // Puts the anchor on `position`: a node of 100 by 50, centred, unscaled and unrotated at (200,
  // 100), gets its origin at (150, 75).
  transform.origin = position - transform.apply({anchor.x * own.width, anchor.y * own.height});
  return transform;
}

Rect Node::bounding_box() const {
  return to_parent().bounds_of(Rect::of(size()));
}

Transform Node::parent_to_view() const {
  return parent_ ? parent_->parent_to_view() * parent_->to_parent() : Transform{};
}

void Node::draw(platform::Frame& frame, const Transform& parent_to_view) const {
  if (!visible || scale.x == 0 || scale.y == 0) return;
  const Transform to_view = parent_to_view * to_parent();
  // Skips only the node's own drawing, as its children may still be in view and opaque.
  if (opacity > 0 && to_view.bounds_of(Rect::of(size())).intersects(Rect::of(frame.view))) {
    draw_self(frame, to_view);
  }
  for (const auto& child : children_) child->draw(frame, to_view);
}

}  // namespace engine
