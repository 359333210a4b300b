/*
 * Turns calls on the game's services into records for the sink. A change to the store is reported
 * first and then made in the real store.
 */
#include "hosts/replay/recorder.h"

#include <charconv>

namespace hosts {

std::string to_field(float number) {
  // Fixed notation needs up to 39 digits for the largest float and about 50 characters for the
  // tiniest, so 64 hold them all.
  char text[64];
  // Adding zero turns -0 into 0.
  return {text, std::to_chars(text, std::end(text), number + 0.0f, std::chars_format::fixed).ptr};
}

void Recorder::play_effect(const std::string& file, platform::Playback playback) {
  sink_({"effect", file, playback == platform::Playback::loop ? "loop" : "once"});
}

void Recorder::set_bool(const std::string& key, bool value) {
  sink_({"store", key, value ? "true" : "false"});
  store_.set_bool(key, value);
}

void Recorder::set_int(const std::string& key, int value) {
  sink_({"store", key, std::to_string(value)});
  store_.set_int(key, value);
}

void Recorder::flush() {
  sink_({"flush"});
  store_.flush();
}

}  // namespace hosts
