/*
 * Opens the window that the game is drawn in, with its renderer. Video starts SDL's video and
 * refuses drivers that show nothing; Window then fits the size asked for to the desktop and tries
 * OpenGL with the attributes given, then whatever SDL can offer. size and refresh_rate serve the
 * frame loop's input and pacing.
 */
#include "hosts/desktop/window.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hosts/sdl/image_file.h"

namespace hosts {
namespace {

// Where it finds no display, SDL falls back on a driver that shows nothing, and reports success.
bool shows_nothing(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

void request(const platform::GlAttributes& attributes) {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.red_bits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.green_bits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.blue_bits);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alpha_bits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencil_bits);
}

platform::Size fit_to_desktop(platform::Size size) {
  SDL_Rect desktop;
  // Without known bounds the size stays as it was asked for.
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) return size;
  // The 1 keeps a large desktop from enlarging the window, and one factor for both sides keeps its
  // shape: 1024 by 768 on 1280 by 720 gives 0.9375, so 960 by 720.
  const float factor = std::min({1.0f, static_cast<float>(desktop.w) / size.width,
                                 static_cast<float>(desktop.h) / size.height});
  return {size.width * factor, size.height * factor};
}

}  // namespace

Window::Video::Video() {
  // A touch must not arrive twice, as a finger and as the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The click that brings the window to the front counts as a touch too.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

  const MutedStderr muted;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && !shows_nothing(SDL_GetCurrentVideoDriver())) return;
  // The destructor does not run when a constructor throws, so SDL is shut down here.
  SDL_Quit();
  const char* display = std::getenv("DISPLAY");
  if (display && *display)
    throw std::runtime_error(std::string("no display answers at ") + display);
  throw std::runtime_error("no display to open a window on (is DISPLAY set?)");
}

Window::Video::~Video() {
  SDL_Quit();
}

Window::Window(const char* title, platform::Size size, const platform::GlAttributes& attributes) {
  size = fit_to_desktop(size);
  // GL attributes take effect when a window is created, so they are set first.
  request(attributes);
  if (open(title, size, SDL_WINDOW_OPENGL)) return;
  // Whatever GL there is, or none.
  SDL_GL_ResetAttributes();
  if (!open(title, size, 0)) fail_with_sdl_error("cannot open a window", "the display refused it");
}

bool Window::open(const char* title, platform::Size size, Uint32 flags) {
  window_.reset(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 static_cast<int>(size.width), static_cast<int>(size.height),
                                 flags | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (window_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_PRESENTVSYNC));
  return renderer_ != nullptr;
}

// A window without its icon plays all the same.
void Window::set_icon(const std::filesystem::path& file) {
  try {
    SDL_SetWindowIcon(window_.get(), load_surface(file).get());
  } catch (const std::runtime_error&) {
  }
}

// In the units that SDL's mouse events use, which on a high-density display may not be pixels.
platform::Size Window::size() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_.get(), &width, &height);
  return {static_cast<float>(width), static_cast<float>(height)};
}

int Window::refresh_rate() const {
  SDL_DisplayMode mode;
  // The mode is filled in only if the call succeeds, so that is checked first. A rate of 0 means
  // unknown.
  const bool known =
      SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_.get()), &mode) == 0 &&
      mode.refresh_rate > 0;
  return known ? mode.refresh_rate : 60;
}

}  // namespace hosts
