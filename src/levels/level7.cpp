/*
 * Describes a level with eight officers whose power is the ghost, and gives the description to
 * LevelScene as one constant table. Since the table is const, a level that is played again starts
 * from the same values. The then entries carry an officer from stage to stage, and the otherwise
 * entries say what an arrival does once the listed stages are done. Officers 7 and 8 name hide in
 * both places, so the end of green and a later arrival ask for the same thing.
 */
#include "levels/level7.h"

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .yard = {.hide_hill = {461, 498},
             .seat_positions = {{281, 357}, {510, 663}, {697, 526}, {817, 607}, {48, 548},
                                {326, 663}, {253, 469}, {466, 511}, {506, 369}, {504, 371},
                                {691, 667}, {762, 367}},
             .top_nodes = {pause_button, torch, power_pickup, more_games_button}},
    .thefts = {.red_bar_stops_effects = true},
    .lighthouse = {.first_period = 5},
    .power = {.kind = PowerKind::ghost, .touch_end_ends_ghost = true},
    .officers = {
        // Officer 1
        {.look = 3, .at = {44, 558}, .stand_off = 50, .beam = -70, .line = 0,
         .bar_point = {130, 620},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.ends = at_second_bar, .then = start_orange},
         .orange = {.ends = at_second_bar, .then = red_start},
         .ghost_only_once = true},
        // Officer 2
        {.look = 1, .at = {257, 479}, .beam = -20, .line = 50, .bar_point = {355, 534},
         .arrival = {unless_done(green), otherwise(lock)},
         .green  = {.ends = at_second_bar, .then = lock},
         .release = {.after = 5}},
        // Officer 3
        {.look = 2, .at = {335, 676}, .beam = -30, .line = 30, .bar_point = {456, 726},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.ends = at_second_bar, .then = start_orange}},
        // Officer 4
        {.look = 3, .at = {474, 522}, .beam = -5, .line = 70, .bar_point = {560, 568},
         .arrival = {unless_done(orange), unless_done(red), otherwise(lock)},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = lock},
         .release = {.after = 5}},
        // Officer 5
        {.look = 5, .at = {517, 375}, .beam = 20, .line = 90, .bar_point = {630, 416},
         .arrival = {unless_done(green), unless_done(red)},
         .green  = {.then = red_start}},
        // Officer 6
        {.look = 4, .at = {699, 682}, .beam = -10, .line = 60, .bar_point = {790, 728},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.then = start_orange, .key_target = {841, 164}},
         .orange = {.then = red_start}},
        // Officer 7
        {.look = 5, .at = {851, 521}, .beam = 10, .line = 80, .bar_point = {940, 566},
         .arrival = {unless_done(green), otherwise(hide)},
         .green  = {.then = hide}},
        // Officer 8
        {.look = 4, .at = {770, 362}, .beam = 20, .line = 90, .bar_point = {870, 416},
         .arrival = {unless_done(green), otherwise(hide)},
         .green  = {.ends = at_second_bar, .then = hide}},
    },
};
// clang-format on

}  // namespace

// The name table is local to this file, so it does not clash with the tables of the same name
// behind the other levels. Seat positions must not be taken for officers by index: the sixth,
// {326, 663}, lies by officer 3 and the seventh, {253, 469}, by officer 2. Officer 4 has no green
// stage in its arrival list; it is set to go from orange to red, and at the second bar of red to
// lock, with a release after 5.
Level7::Level7() : LevelScene(table) {}

}  // namespace keysneak
