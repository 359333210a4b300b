/*
 * Describes a level played with green stages alone, and changes how LevelScene tracks officers.
 * Every arrival starts green, which has no end, so each full bar brings a key for as long as the
 * stage runs. The overrides keep a set of the officers touched and make one of them current.
 */
#include "levels/level1.h"

#include <algorithm>

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .flow = {.countdown_step = 0.5f,
             .logs_view_size_first = true,
             .logs_officer_touches = false,
             .pause_stops_effects = true,
             .sound_toggle_clicks = true,
             .saves_before_victory_sound = true,
             .complete_overlay_on_timer = true},
    .yard = {.jailer_image = "Level_jailer.png",
             .hide_hill = {716, 385},
             .seat_positions = {{299, 318}, {532, 349}, {851, 354}, {685, 616}, {125, 485},
                                {372, 629}, {519, 522}},
             .stage_bars = green_only},
    .thefts = {.key_step = 50,
               .bar_empties = BarEmpties::never,
               .arrival_sounds = false,
               .arrival_empties_bars = false,
               .arrival_clears = green_only,
               .touch_end_clears = green_only,
               .game_over_clears = green_only},
    .lighthouse = {.first_period = 10,
                   .period_after_theft = std::nullopt,
                   .period_after_pause = 10,
                   .sweep_stops_effects = false,
                   .line_length = 1.5f,
                   .home_line = 70},
    .officers = {
        // Officer 1
        {.look = 2, .at = {110, 505}, .stand_off = 50, .beam = -45, .line = 30,
         .bar_point = {221, 567},
         .arrival = {always(start_green)},
         .green = {.ends = never, .key_point = Vec2{154, 570}}},
        // Officer 2
        {.look = 3, .at = {372, 645}, .beam = -30, .line = 50, .bar_point = {464, 693},
         .arrival = {always(start_green)},
         .green = {.ends = never, .every_bar = silence, .key_point = Vec2{431, 649}}},
        // Officer 3
        {.look = 5, .at = {510, 525}, .beam = 0, .line = 70, .bar_point = {620, 578},
         .arrival = {always(start_green)},
         .green = {.ends = never}},
    },
};
// clang-format on

}  // namespace

// Each bar adds 50 to the meter, so the second one wins, from whichever officers the two come.
Level1::Level1() : LevelScene(table) {}

bool Level1::accepts_officer(int k) const {
  // Officer 1 is accepted once until the set is cleared; the others may be touched again.
  return k != 1 || !at_police[1];
}

// Of several officers, the bar and the beam go by the one with the lowest number.
void Level1::record_officer(int k) {
  at_police.at(k) = true;
  // The index is the officer's number, as slot 0 stays false. Touching 3 and then 2 makes 2
  // current; touching 2 and then 3 leaves it at 2. The flag set above ensures a match.
  current_police = static_cast<int>(std::ranges::find(at_police, true) - at_police.begin());
}

void Level1::forget_officer() {
  // Without this an old low number would outrank the next officer touched, and officer 1 would
  // stay refused.
  at_police = {};
  LevelScene::forget_officer();
}

}  // namespace keysneak
