/*
 * Holds a level in which officers differ above all in what follows once their stages are done. For
 * officer 1 a repeating timer takes off the green mark every 5 seconds. Officer 4 is locked for 3
 * seconds and then has green open again, with red still marked done. Officers 2, 3 and 5 have no
 * further stage to start, while officer 6 falls back to orange and so has one at every visit.
 */
#include "levels/level4.h"

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .flow = {.countdown_step = 0.5f, .logs_view_size_first = true, .logs_officer_touches = false},
    .yard = {.jailer_image = "Level_jailer.png",
             .hide_hill = {631, 431},
             .seat_positions = {{234, 530}, {474, 538}, {828, 571}, {656, 321}, {58, 526},
                                {337, 662}, {291, 361}, {688, 656}, {749, 467}, {883, 366}}},
    .thefts = {.key_step = 25,
               .arrival_clears = all_stages,
               .touch_end_clears = green_only,
               .game_over_clears = green_only},
    .lighthouse = {.period_after_pause = 10, .line_length = 2, .home_line = 80},
    .officers = {
        // Officer 1
        {.look = 1, .at = {58, 552}, .stand_off = 50, .beam = -55, .line = 10,
         .bar_point = {146, 618},
         .arrival = {unless_done(green), otherwise(release_repeating)},
         .green  = {.ends = at_second_bar, .then = release_repeating},
         .orange = no_such_stage,
         .red    = no_such_stage,
         .release = {.after = 5, .unmarks = green}},
        // Officer 2
        {.look = 5, .at = {334, 666}, .beam = -30, .line = 50, .bar_point = {450, 693},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red),
                     otherwise(hide | stop_all)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start}},
        // Officer 3
        {.look = 2, .at = {293, 364}, .beam = 15, .line = 90, .bar_point = {400, 396},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red),
                     otherwise(stop_all)},
         .green  = {.ends = at_second_bar, .done_at_every_bar = true, .then = start_orange},
         .orange = {.then = red_start}},
        // Officer 4
        {.look = 4, .at = {697, 672}, .beam = -9, .line = 60, .bar_point = {790, 714},
         .arrival = {unless_done(green), unless_done(red), otherwise(lock)},
         .green  = {.ends = at_second_bar, .then = red_start},
         .orange = no_such_stage,
         .red    = {.then = lock},
         .release = {.after = 3, .unmarks = green}},
        // Officer 5
        {.look = 5, .at = {752, 476}, .beam = 10, .line = 80, .bar_point = {860, 512},
         .arrival = {unless_done(green), otherwise(hide | stop_green)},
         .green  = {.then = hide},
         .orange = no_such_stage,
         .red    = no_such_stage},
        // Officer 6
        {.look = 3, .at = {898, 388}, .beam = 20, .line = 90, .line_length = 3,
         .bar_point = {878, 456},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red),
                     otherwise(start_orange)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = start_orange}},
    },
};
// clang-format on

}  // namespace

// Arrival moves the bar frame to the officer before his entries are tried, so what the last entry
// says matters: with everything done the frame is put away at officer 2, but stays in view with
// the stages stopped at officer 3. Fields left out of the table, such as the lighthouse's first
// period, take the defaults of their types, and those written must keep the order in which the
// types declare them.
Level4::Level4() : LevelScene(table) {}

}  // namespace keysneak
