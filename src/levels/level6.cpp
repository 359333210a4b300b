/*
 * Describes a level with eight officers and the ghost as constant data, and builds the scene by
 * passing that data to LevelScene. The table sets the stage order of each officer through its then
 * entries, while the arrival lists choose among the stages that are not yet done. Where an arrival
 * list has an otherwise entry, it stands last, after the stages that it backs up. Actions joined
 * with | are given together, as in hide | lock.
 */
#include "levels/level6.h"

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .yard = {.hide_hill = {501, 520},
             .seat_positions = {{258, 555}, {521, 693}, {531, 357}, {932, 345}, {58, 556},
                                {333, 662}, {263, 403}, {441, 481}, {665, 670}, {688, 515},
                                {742, 351}, {870, 553}},
             .top_nodes = {power_pickup, torch, pause_button, more_games_button}},
    .thefts = {.arrival_clears = all_stages},
    .lighthouse = {.home_line = 85},
    .power = {.kind = PowerKind::ghost, .placement_period = 10},
    .officers = {
        // Officer 1
        {.look = 4, .at = {55, 564}, .stand_off = 50, .beam = -70, .line = 0,
         .bar_point = {145, 629},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red),
                     otherwise(start_orange)},
         .green  = {.ends = at_second_bar, .then = start_orange},
         .orange = {.then = red_start},
         .red    = {.then = start_orange},
         .ghost_only_once = true},
        // Officer 2
        {.look = 5, .at = {334, 673}, .beam = -30, .line = 30, .bar_point = {435, 722},
         .arrival = {unless_done(green), otherwise(lock)},
         .green  = {.ends = at_second_bar, .then = set_lock | release_repeating},
         .release = {.after = 5}},
        // Officer 3
        {.look = 5, .at = {268, 413}, .beam = -5, .line = 70, .bar_point = {370, 466},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red), otherwise(lock)},
         .green  = {.ends = at_second_bar, .then = start_orange},
         .red    = {.then = lock},
         .release = {.after = 3}},
        // Officer 4
        {.look = 2, .at = {452, 501}, .beam = -5, .line = 70, .bar_point = {550, 554},
         .arrival = {unless_done(green), unless_done(red)},
         .green  = {.then = red_start},
         .red    = {.ends = at_second_bar}},
        // Officer 5
        {.look = 3, .at = {677, 683}, .beam = -10, .line = 60, .bar_point = {760, 718},
         .arrival = {unless_done(green), otherwise(hide | lock)},
         .green  = {.ends = at_second_bar, .then = hide | lock},
         .release = {.after = 5}},
        // Officer 6
        {.look = 1, .at = {701, 529}, .beam = 10, .line = 80, .bar_point = {800, 574},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.key_target = {841, 164}},
         .orange = {.then = red_start}},
        // Officer 7
        {.look = 3, .at = {751, 374}, .beam = 20, .line = 90, .bar_point = {830, 418},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red),
                     otherwise(start_orange)},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = start_orange},
         .ghost_only_once = true},
        // Officer 8
        {.look = 4, .at = {877, 568}, .beam = 5, .line = 75, .bar_point = {970, 609},
         .arrival = {unless_done(orange), unless_done(red)},
         .orange = {.then = red_start}},
    },
};
// clang-format on

}  // namespace

// The seat positions hold four places apart from the officers, then one close to each officer in
// table order, so moving an officer alone pulls the pair apart: the sixth, {333, 662}, goes with
// officer 2 at {334, 673}. Officers 2, 3 and 5 use a lock and also carry a release entry, with
// after = 5, 3 and 5, so the two settings need to be changed together. Officer 3 reaches its lock
// from red, the other two from green. Officers 1 and 7 are set to go back from red to orange.
Level6::Level6() : LevelScene(table) {}

}  // namespace keysneak
