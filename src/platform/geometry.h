#pragma once

#include <vector>

namespace platform {

// Throughout, the origin is at the bottom left and y points up.
struct Vec2 {
  float x = 0;
  float y = 0;

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float factor) { return {a.x * factor, a.y * factor}; }
  bool operator==(const Vec2&) const = default;
};

// Exact at both ends.
Vec2 lerp(Vec2 from, Vec2 to, float fraction);

struct Size {
  float width = 0;
  float height = 0;

  bool operator==(const Size&) const = default;
};

// Axis-aligned. The edges belong to it.
struct Rect {
  Vec2 min;
  Vec2 max;

  static constexpr Rect of(Size size) { return {{0, 0}, {size.width, size.height}}; }

  bool contains(Vec2 point) const;
  bool intersects(const Rect& other) const;
};

inline constexpr Rect unit_square{{0, 0}, {1, 1}};

// Convex, its corners in order.
using Polygon = std::vector<Vec2>;

Polygon corners(const Rect& rect);
Polygon clip(Polygon polygon, const Rect& rect);

// An affine map, given by where it puts the two unit vectors and the origin.
struct Transform {
  Vec2 x_axis{1, 0};
  Vec2 y_axis{0, 1};
  Vec2 origin;

  Vec2 apply(Vec2 point) const { return x_axis * point.x + y_axis * point.y + origin; }
  Rect bounds_of(const Rect& rect) const;

  // The map that applies `inner` first.
  Transform operator*(const Transform& inner) const;
};

}  // namespace platform
