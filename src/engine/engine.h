#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/scene_manager.h"
#include "engine/texture_cache.h"
#include "platform/graphics.h"
#include "platform/services.h"

namespace engine {

// The hooks through which the engine starts, pauses and resumes a game.
class Application {
 public:
  virtual ~Application() = default;

  virtual bool launch() = 0;
  virtual void enter_background() = 0;
  virtual void enter_foreground() = 0;
  virtual platform::GlAttributes gl_attributes() const = 0;
};

// What a host drives, all from one thread. Only one exists at a time; the functions below this
// class are the game's way to it.
class Engine {
 public:
  explicit Engine(platform::Services services);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  Application& install_application(std::unique_ptr<Application> application);
  Application& application() { return *application_; }

  // Launches the application, once the host has a surface. The graphics must outlive the engine.
  bool run(platform::Graphics& graphics);

  // One frame without its drawing. Does nothing while the frame loop is stopped.
  void advance(Duration elapsed);
  void draw();

  SceneManager& scenes() { return scenes_; }

 private:
  friend const platform::Services& services();
  friend TextureCache& textures();
  friend void release_later(std::shared_ptr<Node> node);

  platform::Services services_;
  platform::Graphics* graphics_ = nullptr;
  std::unique_ptr<Application> application_;
  std::optional<TextureCache> textures_;
  SceneManager scenes_;
  std::vector<std::shared_ptr<Node>> new_nodes_;
};

const platform::Services& services();
TextureCache& textures();
SceneManager& scenes();

// A debug line.
[[gnu::format(printf, 1, 2)]] void log(const char* format, ...);

}  // namespace engine
