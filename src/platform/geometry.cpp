/*
 * Cuts convex polygons down to a rectangle and carries rectangles through affine maps. clip passes
 * the polygon through cut once for each side of the rectangle, each pass working on what the last
 * one left, so a polygon wholly outside ends up empty.
 */
#include "platform/geometry.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Keeps the side of the polygon on which `depth` is not negative.
Polygon cut(const Polygon& polygon, auto depth) {
  Polygon kept;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 from = polygon[i];
    const Vec2 to = polygon[(i + 1) % polygon.size()];
    if (depth(from) >= 0) kept.push_back(from);
    // Strictly below zero, so a corner lying on the edge is kept once and adds no crossing point.
    // The signs then differ and the divisor cannot be zero: depths 3 and -1 give 3 / 4, three
    // quarters of the way.
    if (depth(from) * depth(to) < 0) {
      kept.push_back(lerp(from, to, depth(from) / (depth(from) - depth(to))));
    }
  }
  return kept;
}

}  // namespace

Vec2 lerp(Vec2 from, Vec2 to, float fraction) {
  return {std::lerp(from.x, to.x, fraction), std::lerp(from.y, to.y, fraction)};
}

bool Rect::contains(Vec2 point) const {
  return intersects({point, point});
}

bool Rect::intersects(const Rect& other) const {
  return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y &&
         other.min.y <= max.y;
}

Polygon corners(const Rect& rect) {
  return {rect.min, {rect.max.x, rect.min.y}, rect.max, {rect.min.x, rect.max.y}};
}

Polygon clip(Polygon polygon, const Rect& rect) {
  polygon = cut(polygon, [&](Vec2 p) { return p.x - rect.min.x; });
  polygon = cut(polygon, [&](Vec2 p) { return rect.max.x - p.x; });
  polygon = cut(polygon, [&](Vec2 p) { return p.y - rect.min.y; });
  return cut(polygon, [&](Vec2 p) { return rect.max.y - p.y; });
}

// A map may rotate or mirror, so any corner can end up outermost.
Rect Transform::bounds_of(const Rect& rect) const {
  const Vec2 a = apply(rect.min);
  const Vec2 b = apply({rect.max.x, rect.min.y});
  const Vec2 c = apply(rect.max);
  const Vec2 d = apply({rect.min.x, rect.max.y});
  return {{std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y})},
          {std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y})}};
}

Transform Transform::operator*(const Transform& inner) const {
  // The axes are directions and take no origin; only the inner origin goes through the whole map.
  return {x_axis * inner.x_axis.x + y_axis * inner.x_axis.y,
          x_axis * inner.y_axis.x + y_axis * inner.y_axis.y, apply(inner.origin)};
}

}  // namespace platform
