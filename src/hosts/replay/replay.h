#pragma once

#include <ostream>
#include <span>
#include <string>

namespace hosts {

// All of keysneak-replay. The arguments come without the program's name; returns the exit status.
int replay(std::span<const std::string> arguments, std::ostream& out, std::ostream& errors);

}  // namespace hosts
