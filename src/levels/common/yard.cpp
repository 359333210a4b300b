/*
 * Builds a level's nodes in drawing order, from the background to the top nodes, and stores in
 * level.yard those that play touches. Nodes not wanted yet are laid out too, but shifted off
 * screen, made transparent or scaled to nothing. Gauges hang as children on their frames. What
 * varies between levels comes from the definition, which has to be set before lay_out_yard runs
 * and stay alive after it, as the officers point into it.
 */
#include "levels/common/yard.h"

#include "levels/common/late_images.h"
#include "levels/common/level_scene.h"

namespace keysneak {
namespace {

using engine::ProgressTimer;

constexpr char beam_image[] = "Level_light1.png";
constexpr char line_image[] = "line.png";
constexpr char warning_image[] = "Level_Exclamation.png";

// Returns its argument, as the next three do, so that calls can be nested around add_sprite.
Sprite* parked(Sprite* sprite, Vec2 shift) {
  sprite->position = sprite->position + shift;
  return sprite;
}

Sprite* transparent(Sprite* sprite) {
  sprite->opacity = 0;
  return sprite;
}

Sprite* shrunk(Sprite* sprite) {
  sprite->scale = {0, 0};
  return sprite;
}

Sprite* hinged(Sprite* sprite, Vec2 anchor, float rotation) {
  sprite->anchor = anchor;
  sprite->rotation = rotation;
  return sprite;
}

ProgressTimer* add_gauge(Sprite* frame, const char* file,
                         ProgressTimer::Shape shape = ProgressTimer::Shape::bar) {
  // Being a child, the gauge moves with its frame: shifting bar_frame takes the stage bars along.
  auto* gauge = frame->add_child(engine::make_node<ProgressTimer>(file, shape));
  gauge->anchor = {0, 0};
  return gauge;
}

void add_scenery(LevelScene& level) {
  const YardDefinition& layout = level.definition.yard;
  level.add_sprite("Level_bg.png", screen_centre);
  level.add_sprite("Level_jail.png", {118, 692});
  level.add_sprite("Level_tree.png", {975, 655});
  level.add_sprite("Level_light.png", {993, 701})->visible = false;
  parked(level.add_sprite(layout.jailer_image, {867, 671}), parked_right);
  level.add_sprite("Level_house.png", {986, 469});
  level.add_sprite("Level_dog.png", {984, 431});
  if (layout.dog_warning_mark) transparent(level.add_sprite(warning_image, {930, 516}));
  level.add_sprite("Level_hidehill.png", layout.hide_hill);
  for (const Vec2 seat : layout.seat_positions) level.add_sprite("Level_wood_sit.png", seat);
}

std::vector<std::string> frames_of_look(int look) {
  // Look 1 has three pictures, the others two: look 4 gives Police4_anim_1.png and
  // Police4_anim_2.png.
  const int count = look == 1 ? 3 : 2;
  std::vector<std::string> frames;
  for (int frame = 1; frame <= count; ++frame) {
    frames.push_back("Police" + std::to_string(look) + "_anim_" + std::to_string(frame) + ".png");
  }
  return frames;
}

void add_officers(LevelScene& level) {
  int k = 0;
  for (const OfficerDefinition& definition : level.definition.officers) {
    // Numbers start at 1, so slot 0 is passed over and the first table entry becomes officer 1.
    Officer& officer = level.police[++k];
    officer.definition = &definition;
    officer.frames = frames_of_look(definition.look);
    officer.sprite = level.add_sprite(officer.frames.front(), definition.at);
  }
}

void add_stage_bars(LevelScene& level, Yard& yard) {
  constexpr const char* images[] = {"Level_green.png", "Level_orange.png", "Level_red.png"};
  yard.bar_frame = parked(level.add_sprite("Level_back.png", bar_frame_rest), parked_left);
  for (const Stage stage : level.definition.yard.stage_bars) {
    // Pictures are picked by the stage's number, so their order has to follow Stage. A stage not
    // listed gets no bar, and its timer must not be started.
    yard.bar(stage) = add_gauge(yard.bar_frame, images[static_cast<int>(stage)]);
  }
}

void add_prisoner(LevelScene& level, Yard& yard) {
  yard.jail_gate = level.add_sprite("Level_close_gate.png", {117, 690});
  // He is parked relative to home_spot, so bringing him into view means setting his position.
  yard.prisoner = parked(level.add_sprite(standing_prisoner_image, home_spot), parked_far_left);
  yard.home_hit_box = transparent(level.add_sprite(late_images::running_home_1, home_spot));
}

void add_lighthouse(LevelScene& level, Yard& yard) {
  // Anchored at its corner, the beam turns about the lamp and not about its middle.
  yard.lighthouse_beam = hinged(shrunk(level.add_sprite(beam_image, lighthouse_lamp)), {0, 0}, 0);
  yard.detection_line = transparent(level.add_sprite(line_image, lighthouse_lamp));
  hinged(parked(yard.detection_line, parked_far_left), {0, 0}, -100);
  // Multiplies, so the scale the sprite already has is kept: 1.5 makes the line half as long
  // again.
  yard.detection_line->scale.y *= level.definition.lighthouse.line_length;
  // Added after the beam and the line, so the tower is drawn over their lamp end.
  level.add_sprite("Level_light_house.png", {59, 324});
  yard.warning_mark = transparent(level.add_sprite(warning_image, {25, 526}));
}

void add_front_wall(LevelScene& level, Yard& yard) {
  level.add_sprite("Level_wall_gate.png", {510, 385});
  yard.exit_gate = level.add_sprite("Level_wall_close_gate.png", {307, 187});
  yard.key_meter_bar =
      add_gauge(level.add_sprite("Level_back_main.png", {844, 146}), "Level_fill_progress.png");
  yard.key_sprite = parked(level.add_sprite("Level_key.png", {154, 570}), parked_far_left);
  yard.countdown_dial = add_gauge(level.add_sprite("Level_watch_progress.png", {842, 191}),
                                  "Level_watch_progrssfill.png", ProgressTimer::Shape::radial);
  yard.countdown_dial->set_percentage(100);
}

// Called in the order of the table, which decides which of these nodes lies over another.
void add_top_node(LevelScene& level, Yard& yard, TopNode node) {
  switch (node) {
    case TopNode::pause_button:
      yard.pause_button = level.add_sprite("Level_pause.png", {70, 152});
      break;
    case TopNode::more_games_button:
      yard.more_games_button = level.add_more_games_button({150, 150});
      break;
    case TopNode::power_pickup: {
      const bool ghost = level.definition.power.kind == PowerKind::ghost;
      yard.power_pickup = shrunk(
          level.add_sprite(ghost ? "Level_ghost.png" : "Level_watch(time_freez).png", {462, 533}));
      yard.carried_ghost_marker = shrunk(level.add_sprite("Level_use_ghost.png", {496, 526}));
      break;
    }
    case TopNode::torch:
      hinged(shrunk(level.add_sprite(beam_image, {865, 701})), {0, 0}, 180);
      hinged(shrunk(level.add_sprite(line_image, {839, 675})), {1, 1}, 70);
      break;
  }
}

}  // namespace

// Returns the pointer itself by reference, so add_stage_bars can fill it in through this. It is
// still null for a stage the level lacks.
ProgressTimer*& Yard::bar(Stage stage) {
  if (stage == Stage::green) return green_bar;
  return stage == Stage::orange ? orange_bar : red_bar;
}

void lay_out_yard(LevelScene& level) {
  Yard& yard = level.yard;
  add_scenery(level);
  add_officers(level);
  add_stage_bars(level, yard);
  add_prisoner(level, yard);
  add_lighthouse(level, yard);
  add_front_wall(level, yard);
  for (const TopNode node : level.definition.yard.top_nodes) add_top_node(level, yard, node);
}

}  // namespace keysneak
