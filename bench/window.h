#pragma once

#include "hosts/desktop/window.h"

namespace bench {

// The same that the game opens.
hosts::Window open_window();

}  // namespace bench
