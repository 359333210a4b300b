/*
 * Joins the scenes, textures, graphics and services, and lets the game reach them through
 * `current`. A host constructs the Engine, installs the application and calls run, which sets up
 * the graphics and textures that draw and textures() rely on. After that it calls advance and draw
 * for each frame. New nodes are held until the scenes have advanced, by when a parent or the scene
 * manager owns those in use.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace engine {
namespace {

// After a stall the game goes on where it was, rather than leap ahead of the player.
constexpr Duration longest_frame = std::chrono::milliseconds(100);

Engine* current = nullptr;

}  // namespace

Engine::Engine(platform::Services services) : services_(services) {
  assert(!current);
  current = this;
}

Engine::~Engine() {
  current = nullptr;
}

Application& Engine::install_application(std::unique_ptr<Application> application) {
  application_ = std::move(application);
  return *application_;
}

bool Engine::run(platform::Graphics& graphics) {
  graphics_ = &graphics;
  textures_.emplace(graphics);
  return application_->launch();
}

void Engine::advance(Duration elapsed) {
  if (!scenes_.frame_loop_runs()) return;
  const bool scene_gone = scenes_.advance(std::min(elapsed, longest_frame));
  new_nodes_.clear();
  // Comes after the clear, which may let go of the last nodes that still use a texture.
  if (scene_gone) textures_->release_unused();
}

void Engine::draw() {
  graphics_->draw(scenes_.frame());
}

const platform::Services& services() {
  return current->services_;
}

TextureCache& textures() {
  return *current->textures_;
}

SceneManager& scenes() {
  return current->scenes();
}

void release_later(std::shared_ptr<Node> node) {
  current->new_nodes_.push_back(std::move(node));
}

void log(const char* format, ...) {
  // A longer line is cut to 255 characters.
  char line[256];
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  services().log.debug("game", line);
}

}  // namespace engine
