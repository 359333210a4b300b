#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/action.h"
#include "engine/scheduler.h"
#include "platform/graphics.h"

namespace engine {

// An element of the scene graph, made with make_node. Its parent keeps it alive, so plain pointers
// to it are good for as long as its scene lives. Its actions and timers run while that scene does.
class Node : public std::enable_shared_from_this<Node> {
 public:
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node() = default;

  // The child is drawn over this node and over the children added before it. Its position counts
  // from this node's bottom left corner.
  template <class Child>
  Child* add_child(Child* child) {
    children_.push_back(child->shared_from_this());
    child->parent_ = this;
    return child;
  }

  // Visits this node and all below it, in draw order.
  template <class Visitor>
  void visit(const Visitor& visitor) {
    visitor(*this);
    for (const auto& child : children_) child->visit(visitor);
  }

  virtual Size size() const { return {}; }
  // In the parent's coordinates.
  Rect bounding_box() const;
  // From the parent's coordinates to the view's.
  Transform parent_to_view() const;

  // Adds to the frame what shows of this node and its children.
  void draw(platform::Frame& frame, const Transform& parent_to_view) const;

  Vec2 position;            // of the anchor
  Vec2 anchor{0.5f, 0.5f};  // in fractions of the size
  Vec2 scale{1, 1};
  float rotation = 0;          // degrees, clockwise about the anchor
  std::uint8_t opacity = 255;  // its own; children keep theirs
  bool visible = true;         // false hides the children too

  ActionList actions{*this};
  Scheduler timers;

 private:
  virtual void draw_self(platform::Frame&, const Transform& /*to_view*/) const {}
  Transform to_parent() const;

  Node* parent_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;
};

// Holds a new node until the end of the frame, by when a parent should have taken it.
void release_later(std::shared_ptr<Node> node);

// Null if there is no memory for it.
template <class NodeType, class... Arguments>
NodeType* make_node(Arguments&&... arguments) {
  auto* node = new (std::nothrow) NodeType(std::forward<Arguments>(arguments)...);
  if (node) release_later(std::shared_ptr<Node>(node));
  return node;
}

}  // namespace engine
