#pragma once

#include "hosts/sdl/sdl_support.h"
#include "platform/graphics.h"

namespace hosts {

// The game's window and its renderer. Throws if there is no display.
class Window {
 public:
  Window(const char* title, platform::Size size, const platform::GlAttributes& attributes);

  SDL_Renderer* renderer() const { return renderer_.get(); }
  void set_icon(const std::filesystem::path& file);
  // In the units of mouse positions, which on a HiDPI screen are not pixels.
  platform::Size size() const;
  int refresh_rate() const;

 private:
  struct Video {
    Video();
    ~Video();
  };

  bool open(const char* title, platform::Size size, Uint32 flags);

  Video video_;
  Owned<SDL_Window, SDL_DestroyWindow> window_;
  OwnedRenderer renderer_;
};

}  // namespace hosts
