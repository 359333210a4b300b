#pragma once

#include "engine/sprite.h"
#include "levels/common/stage_chain.h"

namespace keysneak {

class LevelScene;

// In design units.
inline constexpr Vec2 home_spot{95, 671};
inline constexpr Vec2 lighthouse_lamp{91, 386};
inline constexpr Vec2 bar_frame_rest{221, 567};

// Nodes are never removed, only parked off screen. These shifts are in view pixels.
inline constexpr Vec2 parked_left{-1000, 0};
inline constexpr Vec2 parked_right{1000, 0};
inline constexpr Vec2 parked_far_left{-10000, 0};
inline constexpr Vec2 parked_far_below{0, -10000};

inline constexpr char standing_prisoner_image[] = "Level_hpy.png";

// The nodes of a level that play touches, but for its officers and overlays. The scenery is only
// laid out. Those that a level lacks stay null.
struct Yard {
  using Sprite = engine::Sprite;
  using ProgressTimer = engine::ProgressTimer;

  Sprite* jail_gate = nullptr;
  Sprite* exit_gate = nullptr;
  Sprite* prisoner = nullptr;

  Sprite* warning_mark = nullptr;
  Sprite* lighthouse_beam = nullptr;
  Sprite* detection_line = nullptr;  // unseen: this catches, not the beam
  Sprite* home_hit_box = nullptr;    // unseen

  Sprite* bar_frame = nullptr;
  ProgressTimer* green_bar = nullptr;
  ProgressTimer* orange_bar = nullptr;
  ProgressTimer* red_bar = nullptr;
  Sprite* key_sprite = nullptr;
  ProgressTimer* key_meter_bar = nullptr;
  ProgressTimer* countdown_dial = nullptr;

  Sprite* power_pickup = nullptr;
  Sprite* carried_ghost_marker = nullptr;
  Sprite* pause_button = nullptr;
  Sprite* more_games_button = nullptr;

  ProgressTimer*& bar(Stage stage);
};

// Adds the yard's nodes and the officers to the level, back to front.
void lay_out_yard(LevelScene& level);

}  // namespace keysneak
