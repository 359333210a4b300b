#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/replay/simulation.h"

namespace hosts {

// A bad script or option.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Command {
  enum class Kind { touch, background, foreground, dump, shot, end };

  double time = 0;
  Kind kind = Kind::end;
  engine::TouchPhase phase{};
  engine::Touch touch;
  std::string file;
};

struct Script {
  Setup setup;
  std::vector<Command> commands;  // the last is the end
};

// The script's opening lines add to `setup`. Throws a UsageError that names the line. The format
// is in docs/replay.md.
Script parse_script(std::istream& text, const std::string& name, const Setup& setup);

}  // namespace hosts
