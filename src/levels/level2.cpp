/*
 * Holds this level as a table, which the constructor hands to LevelScene. Officers 2 and 4 know
 * only green, and are locked after their second bar until a release timer of 3 or 5 seconds frees
 * them. Officers 1, 3 and 5 go on from green to orange and red, and their red leads back to
 * orange. At a locked officer the frame is hidden and green stopped, and a stage still running
 * there adds nothing.
 */
#include "levels/level2.h"

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .flow = {.countdown_step = 0.5f,
             .logs_view_size_first = true,
             .logs_officer_touches = false,
             .complete_overlay_on_timer = true,
             .game_over_freezes_officers = false},
    .yard = {.jailer_image = "Level_jailer.png",
             .hide_hill = {716, 385},
             .seat_positions = {{601, 672}, {515, 507}, {890, 314}, {185, 523}, {369, 621},
                                {326, 378}, {667, 365}, {816, 571}}},
    .thefts = {.key_step = 35,
               .bar_empties = BarEmpties::at_stage_end,
               .at_locked_officer = hide | stop_green,
               .lock_holds_running_stage = true,
               .game_over_clears = no_stages},
    .lighthouse = {.first_period = 6,
                   .red_period = 0.7f,
                   .period_after_pause = 10,
                   .line_length = 1.5f,
                   .home_line = 70},
    .officers = {
        // Officer 1
        {.look = 5, .at = {176, 534}, .beam = -45, .line = 30, .line_length = 1,
         .bar_point = {290, 588}, .tick_step = 7,
         .arrival = {unless_done(green), unless_done(orange), otherwise(red_start)},
         .green  = {.ends = at_second_bar, .then = start_orange},
         .orange = {.then = red_start, .key_point = Vec2{154, 570}},
         .red    = {.then = start_orange, .key_point = Vec2{154, 570}}},
        // Officer 2
        {.look = 3, .at = {372, 645}, .beam = -30, .line = 50, .line_length = 1,
         .bar_point = {464, 693},
         .arrival = {always(start_green)},
         .green  = {.ends = at_second_bar, .logs_count = true, .then = silence | lock | hide,
                    .key_point = Vec2{431, 649}},
         .orange = no_such_stage,
         .red    = no_such_stage,
         .release = {.after = 3}},
        // Officer 3
        {.look = 2, .at = {327, 392}, .beam = 10, .line = 80, .line_length = 1,
         .bar_point = {432, 446},
         .arrival = {unless_done(green), unless_done(orange), otherwise(plain_red)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = start_orange}},
        // Officer 4
        {.look = 1, .at = {830, 590}, .beam = 0, .line = 70, .line_length = 2.5f,
         .bar_point = {930, 651},
         .arrival = {always(start_green)},
         .green  = {.ends = at_second_bar, .then = lock | hide},
         .orange = no_such_stage,
         .red    = no_such_stage,
         .release = {.after = 5}},
        // Officer 5
        {.look = 4, .at = {673, 382}, .beam = 20, .line = 90, .line_length = 2.5f,
         .bar_point = {766, 436}, .tick_step = 7,
         .arrival = {always(start_green)},
         .green  = {.ends = at_second_bar, .then = start_orange},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = start_orange}},
    },
};
// clang-format on

}  // namespace

// Officer 1 alone can win it: two green bars bring the meter to 35 and 70, green ends and starts
// orange, and the first orange bar makes 105. His arrival entries let a later visit go on at the
// first stage not yet done, whereas officer 5 begins with green on each visit. An officer's place
// in the list is his number, so inserting one renumbers those after him.
Level2::Level2() : LevelScene(table) {}

}  // namespace keysneak
