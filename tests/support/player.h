#pragma once

#include "support/game.h"

namespace tests {

// Plays the running level as a careful person would: with one finger, by what the screen shows.
// Stops at either end overlay, and returns whether it is the complete one.
bool win_level(Game& game);

}  // namespace tests
