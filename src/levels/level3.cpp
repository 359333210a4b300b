/*
 * Holds a level whose officers can run dry. An officer's arrival entries are tried in order, and
 * when each of his stages is done the last entry locks him or hides the bar. For officers 1 and 2
 * the release takes off one mark, green or orange, which opens that stage to the next visit.
 * Officer 3's release names no mark, so green stays done and a visit after that release just locks
 * him again.
 */
#include "levels/level3.h"

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .flow = {.countdown_step = 0.5f,
             .logs_view_size_first = true,
             .logs_officer_touches = false,
             .complete_overlay_on_timer = true},
    .yard = {.jailer_image = "Level_jailer.png",
             .hide_hill = {716, 385},
             .seat_positions = {{348, 537}, {592, 432}, {616, 321}, {834, 562}, {180, 503},
                                {357, 666}, {318, 398}, {698, 648}, {842, 370}}},
    .thefts = {.key_step = 25,
               .arrival_clears = all_stages,
               .touch_end_clears = green_only,
               .catch_stops = all_stages,
               .pause_stops = all_stages},
    .lighthouse = {.first_period = 6, .period_after_pause = 10, .line_length = 2, .home_line = 80},
    .officers = {
        // Officer 1
        {.look = 3, .at = {184, 520}, .beam = -45, .line = 30, .bar_point = {280, 567},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red), otherwise(lock)},
         .green  = {.ends = at_second_bar, .done_at_every_bar = true, .then = start_orange},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = lock},
         .release = {.after = 5, .unmarks = green}},
        // Officer 2
        {.look = 5, .at = {357, 665}, .beam = -30, .line = 50, .bar_point = {464, 693},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red), otherwise(lock)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start, .key_point = Vec2{431, 649}},
         .red    = {.then = lock},
         .release = {.after = 5, .unmarks = orange}},
        // Officer 3
        {.look = 4, .at = {312, 388}, .beam = -10, .line = 70, .bar_point = {403, 441},
         .arrival = {unless_done(green), otherwise(lock)},
         .green  = {.ends = at_second_bar, .then = lock},
         .orange = no_such_stage,
         .red    = no_such_stage,
         .release = {.after = 5}},
        // Officer 4
        {.look = 2, .at = {850, 394}, .beam = 20, .line = 90, .line_length = 3,
         .bar_point = {833, 478},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red),
                     otherwise(hide | stop_all)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start}},
        // Officer 5
        {.look = 1, .at = {705, 670}, .beam = -9, .line = 60, .bar_point = {833, 702},
         .arrival = {unless_done(green), unless_done(red), otherwise(hide | stop_all)},
         .green  = {.then = red_start},
         .orange = no_such_stage},
    },
};
// clang-format on

}  // namespace

// Four bars of 25 fill the meter exactly. Officer 1's first green bar already marks green done,
// though the stage itself runs on to its second: if the finger lifts after one bar, the next visit
// passes over green and takes up orange.
Level3::Level3() : LevelScene(table) {}

}  // namespace keysneak
