/*
 * Turns each sprite into patches for a frame: shown_pieces gives polygons within the unit square,
 * and draw_self stretches them to the sprite's size. ProgressTimer overrides the pieces to show
 * only part of its image, while Label has its text rendered into a texture and shows that.
 */
#include "engine/sprite.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/engine.h"

namespace engine {
namespace {

// Where a clock hand, `turns` past twelve, meets the edge of the unit square.
Vec2 edge_point(float turns) {
  const float angle = turns * 2 * std::numbers::pi_v<float>;
  const Vec2 hand{std::sin(angle), std::cos(angle)};
  // Dividing by the longer component stretches the hand to the edge: an eighth of a turn gives
  // (0.71, 0.71), scaled by 0.71 to land on the corner (1, 1).
  return Vec2{0.5f, 0.5f} + hand * (0.5f / std::max(std::abs(hand.x), std::abs(hand.y)));
}

// In eighths of a turn, since the square's corners lie on those.
std::vector<Polygon> clock_wedges(float turns) {
  constexpr float eighth = 0.125f;
  std::vector<Polygon> wedges;
  for (float from = 0; from < turns; from += eighth) {
    // At 0.3 the wedges end at 0.125, 0.25 and 0.3.
    wedges.push_back({{0.5f, 0.5f}, edge_point(from), edge_point(std::min(from + eighth, turns))});
  }
  return wedges;
}

}  // namespace

Sprite::Sprite(const std::string& file) {
  set_image(file);
}

void Sprite::set_image(const std::string& file) {
  set_texture(textures().get(file));
}

std::vector<Polygon> Sprite::shown_pieces() const {
  return {corners(platform::unit_square)};
}

void Sprite::draw_self(platform::Frame& frame, const Transform& to_view) const {
  const Transform unit_to_view = to_view * Transform{{size().width, 0}, {0, size().height}, {}};
  for (Polygon& piece : shown_pieces()) {
    // The patch gets a bare image pointer, so the texture must outlive the frame's drawing.
    frame.patches.push_back({texture_->image.get(), std::move(piece), unit_to_view, opacity});
  }
}

Label::Label(const std::string& text, std::string font_file, int font_size)
    : font_file_(std::move(font_file)),
      font_size_(font_size),
      rendered_(std::make_shared<Texture>(textures().render_text(text, font_file_, font_size_))) {
  set_texture(rendered_);
}

// The base holds this same Texture, so overwriting it in place changes both the image and the
// size.
void Label::set_text(const std::string& text) {
  *rendered_ = textures().render_text(text, font_file_, font_size_);
}

void ProgressTimer::set_percentage(float percentage) {
  percentage_ = std::clamp(percentage, 0.0f, 100.0f);
}

std::vector<Polygon> ProgressTimer::shown_pieces() const {
  const float fraction = percentage_ / 100;
  if (fraction == 0) return {};
  if (shape_ == Shape::radial) return clock_wedges(fraction);
  return {corners(Rect{{0, 0}, {fraction, 1}})};
}

}  // namespace engine
