#pragma once

#include <functional>
#include <string>

#include "engine/layer.h"
#include "engine/sprite.h"

namespace engine {

// A button. Without a callback it only keeps touches from what lies below it.
class ImageMenuItem final : public Sprite {
 public:
  ImageMenuItem(const std::string& normal_file, const std::string& selected_file,
                std::function<void()> callback);

  void set_images(const std::string& normal_file, const std::string& selected_file);
  void set_selected(bool selected);
  void activate() const;

 private:
  TexturePtr normal_;
  TexturePtr selected_;
  std::function<void()> callback_;
};

// Holds one item. It swallows every touch that begins on the item, and activates the item when
// such a touch ends on it.
class Menu final : public Layer {
 public:
  explicit Menu(ImageMenuItem* item);

  bool touch_began(const Touch& touch) override;
  void touch_moved(const Touch& touch) override;
  void touch_ended(const Touch& touch) override;

 private:
  bool is_on_item(const Touch& touch) const;

  ImageMenuItem* item_;
};

}  // namespace engine
