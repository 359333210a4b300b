#pragma once

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layer.h"
#include "platform/services.h"

namespace tests {

// A layer that takes every touch, shares it with the layers below, and notes it.
struct TouchListener final : engine::Layer {
  TouchListener() { touches = Touches::shared; }

  bool touch_began(const engine::Touch& touch) override {
    note("began", touch);
    return true;
  }
  void touch_moved(const engine::Touch& touch) override { note("moved", touch); }
  void touch_ended(const engine::Touch& touch) override { note("ended", touch); }

  std::vector<std::string> by_finger;  // "began 1"
  std::vector<std::string> by_place;   // "began 256 576", to the nearest pixel
  std::set<std::int64_t> fingers;

 private:
  void note(const std::string& phase, const engine::Touch& touch) {
    by_finger.push_back(phase + ' ' + std::to_string(touch.finger));
    by_place.push_back(phase + ' ' + std::to_string(std::lround(touch.location.x)) + ' ' +
                       std::to_string(std::lround(touch.location.y)));
    fingers.insert(touch.finger);
  }
};

// Keeps the warnings for the player, and drops the rest.
struct WarningLog final : platform::Log {
  void debug(std::string_view, std::string_view) override {}
  void warn(std::string_view text) override { warnings.emplace_back(text); }

  std::vector<std::string> warnings;
};

}  // namespace tests
