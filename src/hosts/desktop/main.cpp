#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "app/entry.h"
#include "hosts/desktop/desktop_services.h"
#include "hosts/desktop/frame_loop.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_graphics.h"
#include "levels/level_list.h"

namespace hosts {
namespace {

void print_usage() {
  std::cout << "Usage: keysneak [OPTION]...\nA prison escape in " << keysneak::level_count()
            << R"( levels. Hold an officer to steal his keys, and let go before the beam comes.

  --verbose  print the debug log on stderr
  --version  print the version and exit
  --help     print this help and exit
)";
}

// Output that is lost is an error, as for any other tool.
int status_of_output() {
  if (std::cout.flush()) return 0;
  std::cerr << "keysneak: cannot write the output\n";
  return 1;
}

void play(platform::Log& log) {
  // The engine's textures must go before the window does, though the engine comes first.
  std::optional<Window> window;
  std::optional<SdlGraphics> graphics;

  const std::filesystem::path resources = resource_folder();
  LateAudio audio;
  const std::unique_ptr<platform::Store> store = open_progress(log);
  LoggedAds ads(log);
  SystemRandom random;
  engine::Engine engine({audio, *store, ads, log, random});

  // Always the same view, whatever the window's size, so that every window plays the same game.
  const engine::View view{.title = keysneak::view_title};
  const platform::GlAttributes attributes = keysneak::prepare_game(engine);
  engine.scenes().install_view(view);
  // The first scene's images decode while the window opens.
  graphics.emplace(resources, log);
  if (!engine.run(*graphics)) return;
  window.emplace(view.title.c_str(), view.size, attributes);
  give_back_freed_images();
  window->set_icon(resources / "keysneak.png");
  graphics->set_renderer(window->renderer());

  // The search for a sound device can take as long as all of the first frame.
  engine.draw();
  SDL_RenderPresent(window->renderer());
  audio.open(SdlAudio::open(resources, log));
  FrameLoop(engine, *window).run();
}

}  // namespace
}  // namespace hosts

int main(int argc, char** argv) {
  hosts::FrameLoop::end_on_signals();
  bool verbose = false;
  for (const std::string_view option : std::span(argv, argc).subspan(1)) {
    if (option == "--help") {
      hosts::print_usage();
      return hosts::status_of_output();
    }
    if (option == "--version") {
      std::cout << "keysneak " KEYSNEAK_VERSION "\n";
      return hosts::status_of_output();
    }
    if (option != "--verbose") {
      std::cerr << "keysneak: unknown option '" << option << "' (try --help)\n";
      return 2;
    }
    verbose = true;
  }

  hosts::ConsoleLog log(verbose);
  try {
    hosts::play(log);
    return 0;
  } catch (const std::exception& error) {
    log.warn(error.what());
    return 1;
  }
}
