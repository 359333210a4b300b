// Shows the game's first frame. With any argument, goes on through all the scenes, and then
// restarts the last level again and again.

#include "figures.h"
#include "hosts/sdl/sdl_graphics.h"
#include "levels/level_list.h"
#include "run.h"
#include "scenes/loading_screen.h"

namespace bench {
namespace {

class Tour {
 public:
  void show() {
    run_.engine().draw();
    SDL_RenderPresent(window_.renderer());
  }

  void visit_menus() {
    show_when("Home_play.png");
    run_.tap("Home_play.png");
    show_when("Map_1.png");
  }

  // Losing takes no skill, and a level loads both endings' images as it starts.
  void visit_level(int number) {
    fade_to(keysneak::LoadingScreen::createScene());
    fade_to(keysneak::level_scene(number));
    show_when("Level_light1.png");
    run_.tap("Level_pause.png");
    show();
    run_.tap("resume.png");
    show_when("Game-Over.png");
  }

  void restart_level() {
    run_.tap("refresh.png");
    run_.wait(2);
    run_.tap("Level_pause.png");
    show();
  }

 private:
  void show_when(std::string_view image) {
    run_.wait_for(image);
    run_.wait(1.1);  // outlasts a fade
    show();
  }

  void fade_to(engine::Scene* scene) {
    run_.engine().scenes().replace_scene(scene, engine::Transition::fade);
    run_.wait(0.7);
    show();
    run_.wait(0.5);
  }

  hosts::Window window_ = open_window();
  hosts::SdlGraphics graphics_{window_.renderer(), hosts::resource_folder()};
  Run run_{graphics_};
};

}  // namespace
}  // namespace bench

int main(int argc, char**) {
  bench::Tour tour;
  tour.show();
  bench::report_first_frame();
  if (argc == 1) return 0;

  tour.visit_menus();
  for (int level = 1; level <= keysneak::level_count(); ++level) tour.visit_level(level);
  bench::report_peak_memory("peak_MiB");
  for (int i = 0; i < 200; ++i) tour.restart_level();
  bench::report_peak_memory("restarted_MiB");
}
