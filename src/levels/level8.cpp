/*
 * Describes a level with eight officers and the watch as its power, in one constant table that the
 * constructor passes to LevelScene. It has no thefts entry, so those settings keep their defaults.
 * Officers move between stages by their then entries, and some of them end in a release that also
 * unmarks a stage. Such a mark is what the unless_done entries of an arrival list ask about, so
 * release and arrival have to be read together.
 */
#include "levels/level8.h"

namespace keysneak {
namespace {

using namespace table_words;

// clang-format off
const LevelDefinition table{
    .yard = {.hide_hill = {581, 497},
             .seat_positions = {{391, 554}, {510, 663}, {697, 526}, {817, 607}, {44, 543},
                                {252, 457}, {329, 661}, {464, 498}, {512, 358}, {691, 659},
                                {833, 491}, {757, 339}},
             .top_nodes = {torch, pause_button, power_pickup, more_games_button}},
    .lighthouse = {.first_period = 5},
    .power = {.kind = PowerKind::watch},
    .officers = {
        // Officer 1
        {.look = 3, .at = {44, 558}, .stand_off = 50, .beam = -70, .line = 0,
         .bar_point = {130, 620},
         .arrival = {always(start_green)},
         .green  = {.ends = at_second_bar, .then = set_lock | release_repeating},
         .orange = {.ends = at_second_bar, .then = plain_red, .warning_period = 3},
         .release = {.after = 5, .unmarks = green}},
        // Officer 2
        {.look = 1, .at = {257, 479}, .beam = -20, .line = 50, .bar_point = {355, 534},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red),
                     otherwise(start_orange)},
         .green  = {.ends = at_second_bar, .then = start_orange},
         .orange = {.then = red_start},
         .red    = {.then = start_orange}},
        // Officer 3
        {.look = 5, .at = {335, 676}, .beam = -30, .line = 30, .bar_point = {456, 726},
         .arrival = {unless_done(green), otherwise(hide)},
         .green  = {.ends = at_second_bar, .then = hide}},
        // Officer 4
        {.look = 3, .at = {474, 522}, .beam = -5, .line = 70, .bar_point = {560, 568},
         .arrival = {unless_done(orange), unless_done(red), otherwise(release_once)},
         .orange = {.then = red_start},
         .red    = {.ends = at_second_bar, .then = release_once},
         .release = {.after = 5, .unmarks = orange}},
        // Officer 5
        {.look = 4, .at = {517, 375}, .beam = 20, .line = 90, .bar_point = {630, 416},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.then = start_orange},
         .orange = {.then = red_start}},
        // Officer 6
        {.look = 4, .at = {699, 682}, .beam = -10, .line = 60, .bar_point = {790, 728},
         .arrival = {unless_done(green), unless_done(orange), unless_done(red)},
         .green  = {.key_target = {841, 164}},
         .orange = {.then = red_start}},
        // Officer 7
        {.look = 2, .at = {851, 521}, .beam = 10, .line = 80, .bar_point = {940, 566},
         .arrival = {unless_done(green), otherwise(hide)},
         .green  = {.ends = at_second_bar, .then = hide}},
        // Officer 8
        {.look = 5, .at = {770, 362}, .beam = 20, .line = 90, .bar_point = {870, 416},
         .arrival = {unless_done(green), unless_done(red)},
         .green  = {.then = red_start},
         .orange = {.ends = never_fills}},
    },
};
// clang-format on

}  // namespace

// Officer 4 shows how the entries work together. Orange leads to red, red ends at the second bar
// with release_once, and the release, with after = 5, unmarks orange. The arrival list asks for
// orange first, so without the unmarks entry orange would stay marked and that rule would stay
// passed over. Officer 1 is the only one here whose arrival does not depend on a mark: it has
// always(start_green). The fifth to twelfth seat positions lie close to officers 1 to 8 in turn.
Level8::Level8() : LevelScene(table) {}

}  // namespace keysneak
