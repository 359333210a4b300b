/*
 * Shows a splash whose bar a repeating timer fills, then moves on to a level or the home screen.
 * init() builds the sprites and starts the timer; loadingProcess() advances the bar and at 100
 * hands over to replaceScreen(). The dots run on their own actions and have no part in the
 * progress.
 */
#include "scenes/loading_screen.h"

#include "app/globals.h"
#include "engine/actions.h"
#include "engine/engine.h"
#include "levels/level_list.h"
#include "scenes/home_screen.h"

namespace keysneak {

using namespace engine::actions;
using engine::Method;
using engine::ProgressTimer;

bool LoadingScreen::init() {
  if (!Layer::init()) return false;
  measure_view();
  engine::log("%3.0f", win_size.width);

  add_sprite("Home_bg.png", screen_centre);
  add_sprite("loading_landscape.png", screen_centre);
  add_loading_dots();

  percent_label = add_child(
      engine::make_node<engine::Label>(std::to_string(percent) + "  %", "fonts/arial.ttf", 30));
  percent_label->position = to_pixels({513, 381});

  add_sprite("Loadindbar_1.png", {513, 300});
  loading_bar =
      add_child(engine::make_node<ProgressTimer>("Loadindbar_2.png", ProgressTimer::Shape::bar));
  loading_bar->position = to_pixels({518, 300});
  loading_bar->scale = full_scale();

  // Counting from 0 in steps of 1, a hundred calls fill the bar in about 10 s, and the next call
  // finds it full.
  timers.schedule(Method{this, &LoadingScreen::loadingProcess}, 0.1f);
  touches = Touches::swallowed;
  return true;
}

// The dots appear one by one and vanish together.
void LoadingScreen::add_loading_dots() {
  constexpr float cycle = 1.5f;
  constexpr struct {
    Vec2 at;
    float appears;
  } dots[] = {{{675, 440}, 0.5f}, {{695, 440}, 0.8f}, {{715, 440}, 1.0f}};

  for (std::size_t i = 0; i < loading_dots.size(); ++i) {
    loading_dots[i] = add_sprite("Loadinddot.png", dots[i].at);
    loading_dots[i]->visible = false;
    // Each round lasts 1.5 s whatever the dot: the first waits 0.5 s and shows for 1.0 s, the last
    // waits 1.0 s and shows for 0.5 s. Equal rounds keep the three in step.
    loading_dots[i]->actions.run(repeat_forever(
        sequence(delay(dots[i].appears), show(), delay(cycle - dots[i].appears), hide())));
  }
}

void LoadingScreen::touch_moved(const Touch& touch) {
  engine::log("%3.0f %3.0f", touch.location.x, touch.location.y);
}

void LoadingScreen::loadingProcess(float) {
  // The exact comparison works because whole steps of 1 are exact in floating point.
  if (loading_bar->percentage() == 100) {
    timers.unschedule(Method{this, &LoadingScreen::loadingProcess});
    timers.schedule_once(Method{this, &LoadingScreen::replaceScreen}, 0);
    return;
  }
  // Read before the bar moves, so the label says 0 while the bar goes to 1.
  percent = static_cast<int>(loading_bar->percentage());
  percent_label->set_text(std::to_string(percent) + " %");
  loading_bar->set_percentage(loading_bar->percentage() + 1);
}

void LoadingScreen::replaceScreen(float) {
  // With ten levels, 9 leads to level 10, while 0 and 10 lead home.
  const bool level_follows = Is_Levevl >= 1 && Is_Levevl < level_count();
  engine::scenes().replace_scene(level_follows ? level_scene(Is_Levevl + 1) : Home_Screen::scene(),
                                 engine::Transition::fade);
}

}  // namespace keysneak
