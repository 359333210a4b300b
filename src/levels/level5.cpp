/*
 * Describes a level with seven officers as one constant table of yard, thefts, lighthouse, power
 * and officer settings, which the constructor hands to LevelScene. There is no logic here, so a
 * change in play is a change of a table value, and a field that is left out takes its default. For
 * each officer, the arrival list says what may begin, and a stage's then entry names what follows
 * it. Officer 2, for one, is set to go from green to orange and from orange to red.
 */
#include "levels/level5.h"

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .yard = {.jailer_image = "Level_jailer.png",
             .dog_warning_mark = true,
             .hide_hill = {536, 517},
             .seat_positions = {{273, 521}, {421, 541}, {806, 650}, {572, 333}, {72, 535},
                                {319, 662}, {289, 367}, {482, 460}, {620, 663}, {714, 518},
                                {855, 352}},
             .top_nodes = {power_pickup, pause_button, more_games_button}},
    .thefts = {.arrival_clears = all_stages},
    .lighthouse = {.home_line = 90},
    .power = {.kind = PowerKind::ghost,
              .resume_restarts_placement = false,
              .game_over_stops_placement = true},
    .officers = {
        // Officer 1
        {.look = 3, .at = {73, 545}, .stand_off = 50, .beam = -55, .line = 10,
         .bar_point = {90, 614},
         .arrival = {unless_done(green), unless_done(orange), otherwise(red_start)},
         .green  = {.ends = at_second_bar, .then = start_orange},
         .orange = {.then = red_start},
         .red    = {.then = start_orange},
         .ghost_shows_at_once = true},
        // Officer 2
        {.look = 4, .at = {325, 668}, .beam = -40, .line = 30, .bar_point = {420, 720},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start},
         .ghost_only_once = true},
        // Officer 3
        {.look = 2, .at = {298, 384}, .beam = 10, .line = 90, .bar_point = {410, 433},
         .arrival = {unless_done(green), otherwise(lock)},
         .green  = {.ends = at_second_bar, .then = lock},
         .release = {.after = 5}},
        // Officer 4
        {.look = 5, .at = {488, 472}, .beam = 0, .line = 70, .bar_point = {590, 519},
         .arrival = {unless_done(orange), unless_done(red), otherwise(start_orange)},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = start_orange, .warning_period = 7}},
        // Officer 5
        {.look = 5, .at = {626, 681}, .beam = -10, .line = 60, .bar_point = {730, 717},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red),
                     otherwise(stop_all)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start}},
        // Officer 6
        {.look = 1, .at = {729, 531}, .beam = 5, .line = 80, .bar_point = {840, 582},
         .arrival = {unless_done(green), otherwise(lock)},
         .green  = {.ends = at_second_bar, .then = lock, .key_target = {841, 164}},
         .release = {.after = 5}},
        // Officer 7
        {.look = 3, .at = {868, 362}, .beam = 20, .line = 90, .bar_point = {842, 427},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start}},
    },
};
// clang-format on

}  // namespace

// Designated initializers must keep the order in which the structs declare their fields, or the
// table does not compile, so a new entry goes in its declared place. Seat positions do not match
// officers by index: the first four lie apart from them, and the fifth to eleventh lie close to
// officers 1 to 7 in turn, as {72, 535} does to officer 1 at {73, 545}. For officers 1 and 4,
// orange leads to red and red back to orange, so neither then entry ends that loop.
Level5::Level5() : LevelScene(table) {}

}  // namespace keysneak
