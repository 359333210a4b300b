/*
 * Opens a window from the game's own title, view size and GL attributes.
 */
#include "window.h"

#include "app/entry.h"
#include "app/game_application.h"

namespace bench {

hosts::Window open_window() {
  return {keysneak::view_title, engine::View{}.size, keysneak::GameApplication().gl_attributes()};
}

}  // namespace bench
