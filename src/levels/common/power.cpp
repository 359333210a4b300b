#include "levels/common/power.h"

#include "engine/actions.h"
#include "engine/engine.h"
#include "levels/common/level_scene.h"

namespace keysneak {
namespace {

using namespace engine::actions;
using engine::Method;

// A power that blinks over one random officer after another, until a touch on him collects it.
class Pickup : public Power {
 public:
  explicit Pickup(LevelScene& level) : level(level), rules(level.definition.power) {}

  void level_began() final { level.timers.schedule(placement(), rules.placement_period); }

  void officer_touched(int k) override {
    if (k != power_police) return;
    collect(level.police.at(k));
    level.timers.unschedule(placement());
    level.timers.schedule_once(end_of_power(), 5);
  }

  void play_resumed() final {
    if (rules.resume_restarts_placement) level.timers.schedule(placement(), 1);
  }

  void level_lost() final {
    if (rules.game_over_stops_placement) level.timers.unschedule(placement());
  }

 protected:
  Method<Pickup> end_of_power() { return {this, &Pickup::level_remove_power}; }

  static void scale_on_arrival(Sprite* sprite, Vec2 scale) {
    sprite->actions.run(sequence(delay(Walks::sneak_seconds), scale_to(0.1f, scale)));
  }

  LevelScene& level;
  const PowerRules& rules;
  int power_police = 0;  // where it was placed last; collecting it does not make it leave him

 private:
  virtual void collect(const Officer& officer) = 0;
  virtual void level_remove_power(float) = 0;

  Method<Pickup> placement() { return {this, &Pickup::level_power_char}; }

  void level_power_char(float) {
    power_police = static_cast<int>(engine::services().random.next() % level.police.size()) + 1;
    const OfficerDefinition& officer = *level.police.at(power_police).definition;
    Sprite* pickup = level.yard.power_pickup;
    pickup->scale = level.full_scale();
    pickup->position = level.to_pixels(officer.pickup_point.value_or(officer.at));
    // Only the newest blink would show, while the older ones would pile up for good.
    pickup->actions.stop(blinking);
    blinking = pickup->actions.run(repeat_forever(blink(1, 2)));
  }

  engine::ActionId blinking{};
};

// Shields the prisoner from the beam, and shows as a sheet that follows him.
class Ghost final : public Pickup {
 public:
  using Pickup::Pickup;

  void officer_touched(int k) override {
    Pickup::officer_touched(k);
    if (ghost_active) move_marker(1.3f, level.police.at(k).stand_point());
  }

  void prisoner_sent_home() override {
    if (!ghost_active) return;
    if (rules.touch_end_ends_ghost) ghost_active = false;
    move_marker(0.4f, level.to_pixels(home_spot));
  }

  bool shields_prisoner() const override { return ghost_active; }

 private:
  void collect(const Officer& officer) override {
    ghost_active = true;
    if (officer.definition->ghost_only_once) power_police = 0;
    marker()->position = officer.stand_point();
    if (officer.definition->ghost_shows_at_once) {
      level.yard.power_pickup->scale = {0, 0};
      marker()->scale = level.full_scale();
    } else {
      scale_on_arrival(level.yard.power_pickup, {0, 0});
      scale_on_arrival(marker(), level.full_scale());
    }
  }

  void level_remove_power(float) override {
    ghost_active = false;
    level.yard.power_pickup->scale = {0, 0};
    marker()->scale = {0, 0};
  }

  void move_marker(float seconds, Vec2 to) {
    // The slow way out would outlast the quick way home, and pull the sheet off him again.
    marker()->actions.stop(marker_move);
    marker_move = marker()->actions.run(move_to(seconds, to));
  }

  Sprite* marker() { return level.yard.carried_ghost_marker; }

  bool ghost_active = false;
  engine::ActionId marker_move{};
};

// Holds the countdown.
class Watch final : public Pickup {
 public:
  using Pickup::Pickup;

  // Or the countdown would start again behind the overlay.
  void play_stopped() override { level.timers.unschedule(end_of_power()); }

 private:
  void collect(const Officer&) override {
    scale_on_arrival(level.yard.power_pickup, {0, 0});
    level.countdown.stop();
  }

  void level_remove_power(float) override { level.countdown.start(); }
};

}  // namespace

std::unique_ptr<Power> make_power(LevelScene& level) {
  const PowerKind kind = level.definition.power.kind;
  if (kind == PowerKind::ghost) return std::make_unique<Ghost>(level);
  if (kind == PowerKind::watch) return std::make_unique<Watch>(level);
  return std::make_unique<Power>();
}

}  // namespace keysneak
