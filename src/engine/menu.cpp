/*
 * Makes a button out of two images: Menu receives the touches, and tells its item which image to
 * show and when to run the callback. Sliding off the item only changes the image back; the press
 * counts if the finger is on the item again when it lifts.
 */
#include "engine/menu.h"

#include <utility>

#include "engine/engine.h"

namespace engine {

ImageMenuItem::ImageMenuItem(const std::string& normal_file, const std::string& selected_file,
                             std::function<void()> callback)
    : callback_(std::move(callback)) {
  set_images(normal_file, selected_file);
}

void ImageMenuItem::set_images(const std::string& normal_file, const std::string& selected_file) {
  normal_ = textures().get(normal_file);
  selected_ = textures().get(selected_file);
  // Shows the new image at once, and in its unpressed state.
  set_selected(false);
}

void ImageMenuItem::set_selected(bool selected) {
  set_texture(selected ? selected_ : normal_);
}

void ImageMenuItem::activate() const {
  if (callback_) callback_();
}

Menu::Menu(ImageMenuItem* item) : item_(add_child(item)) {
  touches = Touches::swallowed;
}

bool Menu::is_on_item(const Touch& touch) const {
  // The item's box is in the menu's coordinates but the touch is in the view's, so the box is
  // converted first.
  return item_->parent_to_view().bounds_of(item_->bounding_box()).contains(touch.location);
}

bool Menu::touch_began(const Touch& touch) {
  if (!is_on_item(touch)) return false;
  item_->set_selected(true);
  return true;
}

void Menu::touch_moved(const Touch& touch) {
  item_->set_selected(is_on_item(touch));
}

void Menu::touch_ended(const Touch& touch) {
  item_->set_selected(false);
  if (is_on_item(touch)) item_->activate();
}

}  // namespace engine
