/*
 * Describes a level with nine officers and the watch, and hands the description to LevelScene as
 * one constant table. Thefts and lighthouse have no entry, so both keep their defaults. Beside the
 * usual stage order, some stages here carry a key_point of their own, and officer 5 has stages
 * that mark or unmark other stages than themselves. Because the arrival lists ask about those
 * marks, a change to a marks entry can change what a later arrival starts.
 */
#include "levels/level9.h"

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .yard = {.hide_hill = {581, 497},
             .seat_positions = {{230, 521}, {492, 623}, {231, 358}, {820, 610}, {85, 647},
                                {361, 479}, {432, 362}, {559, 465}, {688, 674}, {754, 351},
                                {835, 489}, {940, 345}, {327, 659}},
             .top_nodes = {torch, pause_button, power_pickup, more_games_button}},
    .power = {.kind = PowerKind::watch},
    .officers = {
        // Officer 1
        {.look = 5, .at = {83, 555}, .stand_off = 50, .beam = -60, .line = 5,
         .bar_point = {130, 630},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.ends = at_second_bar, .then = start_orange},
         .orange = {.then = red_start, .key_point = Vec2{430, 706}},
         .red    = {.key_point = Vec2{430, 706}},
         .pickup_point = Vec2{55, 555}},
        // Officer 2
        {.look = 3, .at = {332, 675}, .beam = -30, .line = 30, .bar_point = {430, 726},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.ends = at_first_bar, .then = start_orange, .key_point = Vec2{430, 706}},
         .orange = {.then = red_start, .key_point = Vec2{355, 534}},
         .red    = {.key_point = Vec2{355, 534}}},
        // Officer 3
        {.look = 1, .at = {370, 501}, .beam = -10, .line = 65, .bar_point = {366, 578},
         .arrival = {unless_done(green), otherwise(release_once)},
         .green  = {.ends = at_second_bar, .then = release_once},
         .release = {.after = 5, .unmarks = green}},
        // Officer 4
        {.look = 5, .at = {441, 376}, .beam = 20, .line = 90, .bar_point = {428, 452},
         .arrival = {unless_done(green), unless_done(red)},
         .green  = {.then = red_start}},
        // Officer 5
        {.look = 4, .at = {565, 485}, .beam = 5, .line = 70, .bar_point = {658, 512},
         .arrival = {unless_done(green), unless_done(orange, start_green)},
         .green  = {.marks = orange, .then = start_orange},
         .orange = {.then = red_start},
         .red    = {.marks = green, .unmarks = orange, .then = start_orange}},
        // Officer 6
        {.look = 3, .at = {699, 682}, .beam = -10, .line = 60, .bar_point = {790, 728},
         .arrival = {unless_done(green), otherwise(hide | stop_green)},
         .green  = {.then = hide, .key_target = {841, 164}}},
        // Officer 7
        {.look = 2, .at = {770, 373}, .beam = 20, .line = 90, .bar_point = {754, 460},
         .arrival = {unless_done(orange), unless_done(red), otherwise(hide | stop_red)},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = hide}},
        // Officer 8
        {.look = 4, .at = {850, 512}, .beam = 10, .line = 80, .bar_point = {837, 595},
         .arrival = {unless_done(green), unless_done(red)},
         .green  = {.then = red_start},
         .orange = {.then = red_start}},
        // Officer 9
        {.look = 3, .at = {954, 364}, .beam = 20, .line = 90, .bar_point = {934, 424},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start}},
    },
};
// clang-format on

}  // namespace

// Officer 5 is the one to change with most care. Its then entries lead from green to orange, from
// orange to red and from red back to orange. Green marks orange, while red marks green and unmarks
// orange, and the arrival rule for orange names start_green as what to start, so marks, rules and
// then entries depend on one another. Officers 6 and 7 add stop_green or stop_red to hide on
// arrival only; at the end of the stage their then entry is hide alone. The seat position by
// officer 2 is the last one, {327, 659}, so a list in officer order would not match.
Level9::Level9() : LevelScene(table) {}

}  // namespace keysneak
