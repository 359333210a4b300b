#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/node.h"
#include "engine/texture_cache.h"

namespace engine {

// A node that shows an image, and has that image's size.
class Sprite : public Node {
 public:
  explicit Sprite(const std::string& file);

  const Texture& texture() const { return *texture_; }
  void set_texture(TexturePtr texture) { texture_ = std::move(texture); }
  void set_image(const std::string& file);

  Size size() const final { return texture_->size; }

 protected:
  Sprite() = default;

 private:
  // The pieces of the image that show, within the unit square.
  virtual std::vector<Polygon> shown_pieces() const;
  void draw_self(platform::Frame& frame, const Transform& to_view) const final;

  TexturePtr texture_;
};

// One line of white text.
class Label final : public Sprite {
 public:
  Label(const std::string& text, std::string font_file, int font_size);

  void set_text(const std::string& text);

 private:
  std::string font_file_;
  int font_size_;
  std::shared_ptr<Texture> rendered_;
};

// Shows as much of its image as its percentage says.
class ProgressTimer final : public Sprite {
 public:
  enum class Shape {
    bar,     // from the left edge
    radial,  // clockwise about the centre, from twelve o'clock
  };

  ProgressTimer(const std::string& file, Shape shape) : Sprite(file), shape_(shape) {}

  float percentage() const { return percentage_; }
  // Clamps to 0 to 100.
  void set_percentage(float percentage);

 private:
  std::vector<Polygon> shown_pieces() const override;

  Shape shape_;
  float percentage_ = 0;
};

}  // namespace engine
