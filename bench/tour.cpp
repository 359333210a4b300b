// Shows the game's first frame. With any argument, goes on to win every level, enters the first
// two again, and then restarts the second again and again. It times each entry into a level in
// frames paced as the game's.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/entry.h"
#include "figures.h"
#include "hosts/sdl/sdl_graphics.h"
#include "levels/level_list.h"
#include "support/listeners.h"
#include "support/player.h"
#include "window.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// The frames of one entry, in milliseconds of work: the one that began it and those after.
struct Entry {
  std::vector<double> fade;  // those that draw it dimmed
  double longest = 0;

  double median() const {
    std::vector<double> sorted = fade;
    std::ranges::sort(sorted);
    return sorted.at(sorted.size() / 2);
  }
  double ratio() const { return longest / median(); }
};

// The entry of a kind whose longest frame stands out the most from its fade.
class Worst {
 public:
  explicit Worst(std::string name) : name_(std::move(name)) {}

  void add(const Entry& entry) {
    if (!worst_ || entry.ratio() > worst_->ratio()) worst_ = entry;
  }
  void report() const {
    report_figure((name_ + "_longest_ms").c_str(), worst_->longest);
    report_figure((name_ + "_median_ms").c_str(), worst_->median());
  }

 private:
  std::string name_;
  std::optional<Entry> worst_;
};

class Tour {
 public:
  // In the game's order: the window opens while the first scene's images decode.
  Tour() {
    window_.emplace(keysneak::view_title, engine::View{}.size,
                    game_.engine().application().gl_attributes());
    hosts::give_back_freed_images();  // as the game does
    graphics_.set_renderer(window_->renderer());
  }

  void show() {
    game_.engine().draw();
    SDL_RenderPresent(window_->renderer());
  }

  void win_the_campaign() {
    show_when("Home_play.png");
    game_.tap("Home_play.png");
    show_when("Map_1.png");
    map_first_.add(enter([this] { game_.tap("Map_1.png"); }));
    for (int level = 1; level < keysneak::level_count(); ++level) {
      win();
      loading_first_.add(next_level());
    }
    win();
    tap_when("Home.png");
    show_when("Map_1.png");
  }

  void enter_again() {
    map_again_.add(enter([this] { game_.tap("Map_1.png"); }));
    win();
    loading_again_.add(next_level());
  }

  void report_entries() const {
    for (const Worst* kind : {&map_first_, &map_again_, &loading_first_, &loading_again_}) {
      kind->report();
    }
  }

  void restart_level() {
    game_.wait(2);
    game_.tap("Level_pause.png");
    tap_when("refresh.png");
    game_.wait(0.1);
    show();
  }

 private:
  void win() {
    if (!tests::win_level(game_)) throw std::runtime_error("lost a level");
    show();
  }

  Entry next_level() {
    tap_when("Layer-27_0004_next.png");
    // The loading screen moves on when its bar is full.
    game_.wait(1.1);
    while (game_.node("Loadindbar_2.png").percentage < 95) game_.wait(0.1);
    return enter({});
  }

  // Plays paced frames until the scene changes, `start` in the first, and then to the fade's end.
  Entry enter(std::function<void()> start) {
    constexpr auto period = std::chrono::microseconds(16'667);
    const engine::Scene* before = game_.engine().scenes().running_scene();
    Entry entry;
    bool changed = false;
    for (int after_fade = 0; after_fade < 10;) {
      const Clock::time_point begin = Clock::now();
      if (start) std::exchange(start, {})();
      game_.wait(1.0 / 60);
      show();
      const double milliseconds =
          std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
      std::this_thread::sleep_until(begin + period);

      changed = changed || game_.engine().scenes().running_scene() != before;
      if (!changed) continue;
      entry.longest = std::max(entry.longest, milliseconds);
      if (game_.engine().scenes().frame().darkness > 0) {
        entry.fade.push_back(milliseconds);
      } else {
        ++after_fade;
      }
    }
    return entry;
  }

  void show_when(const std::string& image) {
    game_.wait_for(image).wait(1.1);  // outlasts a fade
    show();
  }

  void tap_when(const std::string& image) { game_.wait_for(image).tap(image); }

  std::optional<hosts::Window> window_;  // outlives the images
  tests::WarningLog log_;
  hosts::SdlGraphics graphics_{hosts::resource_folder(), log_};
  tests::Game game_{{}, {.graphics = &graphics_}};
  Worst map_first_{"map_first"};
  Worst map_again_{"map_again"};
  Worst loading_first_{"loading_first"};
  Worst loading_again_{"loading_again"};
};

}  // namespace
}  // namespace bench

int main(int argc, char**) {
  bench::Tour tour;
  tour.show();
  bench::report_first_frame();
  if (argc == 1) return 0;

  tour.win_the_campaign();
  tour.enter_again();
  bench::report_peak_memory("peak_MiB");
  tour.report_entries();
  for (int i = 0; i < 200; ++i) tour.restart_level();
  bench::report_peak_memory("restarted_MiB");
}
