#pragma once

#include <optional>
#include <vector>

#include "levels/common/stage_chain.h"

// All that makes one level differ from another; each default is the usual value. Places are in
// design units, times in seconds, angles in degrees clockwise.
namespace keysneak {

struct OfficerDefinition {
  int look = 0;  // 1 to 5
  Vec2 at;
  float stand_off = -50;  // from him to where the prisoner stands, in view pixels

  // How a sweep at him turns the beam and the detection line, and the length (in images) at which
  // it leaves the line.
  float beam = 0;
  float line = 0;
  std::optional<float> line_length;

  Vec2 bar_point;
  int tick_step = 5;  // percent of a bar in 0.1 s
  std::vector<ArrivalTest> arrival;
  StageRule green;
  StageRule orange;
  StageRule red;
  Release release;

  const StageRule& rule(Stage stage) const {
    return stage == Stage::green ? green : stage == Stage::orange ? orange : red;
  }

  std::optional<Vec2> pickup_point;  // if not over him
  bool ghost_shows_at_once = false;  // rather than when the prisoner arrives
  bool ghost_only_once = false;      // otherwise he has it for good, once it was taken from him
};

// The nodes that lie over the rest of the yard, in an order that varies.
enum class TopNode { pause_button, more_games_button, power_pickup, torch };

struct YardDefinition {
  const char* jailer_image = "jailer_anim_1.png";
  bool dog_warning_mark = false;
  Vec2 hide_hill;
  std::vector<Vec2> seat_positions;
  Stages stage_bars = all_stages;
  std::vector<TopNode> top_nodes = {TopNode::pause_button, TopNode::more_games_button};
};

enum class BarEmpties { at_every_full_bar, at_stage_end, never };

struct TheftRules {
  int key_step = 10;  // percent of the key meter
  BarEmpties bar_empties = BarEmpties::at_every_full_bar;
  bool red_bar_stops_effects = false;

  bool arrival_sounds = true;
  bool arrival_empties_bars = true;
  Steps at_locked_officer = Steps::nothing;
  bool lock_holds_running_stage = false;

  // Whose values go back to 0, and which stop, and when.
  Stages arrival_clears = no_stages;
  Stages touch_end_clears = all_stages;
  Stages game_over_clears = all_stages;
  Stages catch_stops = green_only;
  Stages pause_stops = no_stages;
};

struct LighthouseRules {
  // The warning's period: at the start, from a red start on, after a theft and after a pause.
  float first_period = 7;
  float red_period = 1;
  std::optional<float> period_after_theft = 7;
  float period_after_pause = 7;

  bool sweep_stops_effects = true;
  float line_length = 5;  // at the start, in images

  // The line's angle in a sweep at the home spot. Without one, such a sweep keeps the angles of the
  // last, and catches if the line then reaches the jail door.
  std::optional<float> home_line;
};

enum class PowerKind { none, ghost, watch };

struct PowerRules {
  PowerKind kind = PowerKind::none;
  float placement_period = 5;
  bool resume_restarts_placement = true;
  bool game_over_stops_placement = false;
  bool touch_end_ends_ghost = false;
};

struct FlowRules {
  float countdown_step = 1;
  bool logs_view_size_first = false;
  bool logs_officer_touches = true;

  bool pause_stops_effects = false;
  bool sound_toggle_clicks = false;

  bool saves_before_victory_sound = false;
  bool complete_overlay_on_timer = false;  // rather than at the end of the walk out
  bool game_over_freezes_officers = true;
};

struct LevelDefinition {
  FlowRules flow;
  YardDefinition yard;
  TheftRules thefts;
  LighthouseRules lighthouse;
  PowerRules power;
  std::vector<OfficerDefinition> officers;
};

// For the levels' own files, so that their tables need no prefixes.
namespace table_words {
using enum Stage;
using enum Steps;
using enum Ends;
using enum TopNode;
}  // namespace table_words

}  // namespace keysneak
