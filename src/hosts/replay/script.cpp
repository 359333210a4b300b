/*
 * Turns the text of a script into a setup and a list of timed commands. Each line goes to one
 * Parser, which takes it apart with Words and remembers which fingers are down. Lines for the
 * level and the random values count only before the first command. Times may not go back, and
 * 'end' has to be there and come last. Whatever is wrong with a line is thrown as a UsageError, to
 * which parse_script adds the script's name and the line number.
 */
#include "hosts/replay/script.h"

#include <cmath>
#include <map>
#include <sstream>

#include "levels/level_list.h"
#include "platform/parse_number.h"

namespace hosts {
namespace {

using engine::TouchPhase;
using Kind = Command::Kind;

// In seconds: at any frame rate allowed, far from overflowing the clock.
constexpr double latest_time = 1e6;

// The words of one line, taken from the left.
class Words {
 public:
  // A '#' starts a comment. Without one, find returns npos and substr keeps the whole line.
  explicit Words(const std::string& line) : stream_(line.substr(0, line.find('#'))) {}

  // Skips blanks before it looks, so a line of spaces counts as empty and trailing blanks are no
  // extra word.
  bool empty() { return (stream_ >> std::ws).eof(); }

  std::string take(const std::string& meaning) {
    std::string word;
    if (!(stream_ >> word)) throw UsageError("missing " + meaning);
    return word;
  }

  template <class Number>
  Number take_number(const std::string& meaning) {
    const std::string word = take(meaning);
    const auto number = platform::parse_number<Number>(word);
    // Infinity and NaN are refused even if they parse. NaN would slip through the range tests in
    // read_time, as every comparison with it is false.
    if (!number || !std::isfinite(*number)) throw UsageError("bad " + meaning + " '" + word + "'");
    return *number;
  }

 private:
  std::istringstream stream_;
};

class Parser {
 public:
  void read_line(const std::string& line) {
    Words words(line);
    if (words.empty()) return;
    // Tested after the return for empty lines, so blank lines and comments may still follow 'end'.
    if (has_ended()) throw UsageError("a command after 'end'");

    const std::string first = words.take("command");
    if (script.commands.empty() && first == "level") {
      read_level(words);
    } else if (script.commands.empty() && first == "random") {
      read_random(words);
    } else {
      // After the first command, 'level' and 'random' land here as well, and are refused as bad
      // times.
      script.commands.push_back(read_command(read_time(first), words));
    }
    // Each reader takes just the words it needs, so one left over is a mistake in the script.
    if (!words.empty()) throw UsageError("unexpected '" + words.take("word") + "'");
  }

  bool has_ended() const {
    return !script.commands.empty() && script.commands.back().kind == Kind::end;
  }

  Script script;

 private:
  void read_level(Words& words) {
    const int level = words.take_number<int>("level");
    if (level < 1 || level > keysneak::level_count()) {
      throw UsageError("there is no level " + std::to_string(level));
    }
    script.setup.level = level;
  }

  void read_random(Words& words) {
    // The line replaces the values set before it. The loop asks for at least one, so the list
    // cannot become empty, and ScriptedRandom can divide by its length. "random 3 7" yields 3, 7,
    // 3, 7 and so on.
    script.setup.random.clear();
    do {
      script.setup.random.push_back(words.take_number<std::uint32_t>("random value"));
    } while (!words.empty());
  }

  double read_time(const std::string& word) const {
    // The word has already been taken from its line, so it gets a Words of its own to go through
    // the checks of take_number.
    const auto time = Words(word).take_number<double>("time");
    if (time < 0 || time > latest_time) throw UsageError("bad time '" + word + "'");
    // Equal times are allowed, so several commands can share one moment.
    if (!script.commands.empty() && time < script.commands.back().time) {
      throw UsageError("time " + word + " is earlier than the line before");
    }
    return time;
  }

  Command read_command(double time, Words& words) {
    const std::string verb = words.take("command");
    if (verb == "down") return read_touch(time, TouchPhase::began, words);
    if (verb == "move") return read_touch(time, TouchPhase::moved, words);
    if (verb == "up") return read_touch(time, TouchPhase::ended, words);
    if (verb == "background") return {time, Kind::background};
    if (verb == "foreground") return {time, Kind::foreground};
    if (verb == "dump") return {time, Kind::dump};
    if (verb == "shot") return {.time = time, .kind = Kind::shot, .file = words.take("file")};
    if (verb == "end") return {time, Kind::end};
    throw UsageError("unknown command '" + verb + "'");
  }

  Command read_touch(double time, TouchPhase phase, Words& words) {
    const auto finger = words.take_number<std::int64_t>("finger");
    const bool is_down = fingers_.contains(finger);
    // A finger has to be up to go down, and down to move or lift. The two sides are equal exactly
    // when that is broken: for a second 'down' both are true, for a stray 'up' both are false.
    if (is_down == (phase == TouchPhase::began)) {
      throw UsageError("finger " + std::to_string(finger) +
                       (is_down ? " is already down" : " is not down"));
    }
    if (phase != TouchPhase::ended) {
      // Braces evaluate from left to right, so x is read before y.
      fingers_[finger] = {words.take_number<float>("x"), words.take_number<float>("y")};
    }
    // An 'up' names no position and lifts where the finger last was. The position is copied into
    // the command before the finger is forgotten.
    const Command command{time, Kind::touch, phase, {finger, fingers_[finger]}};
    if (phase == TouchPhase::ended) fingers_.erase(finger);
    return command;
  }

  std::map<std::int64_t, platform::Vec2> fingers_;
};

}  // namespace

Script parse_script(std::istream& text, const std::string& name, const Setup& setup) {
  Parser parser;
  parser.script.setup = setup;
  int line_number = 0;
  try {
    for (std::string line; std::getline(text, line);) {
      ++line_number;
      parser.read_line(line);
    }
    if (!parser.has_ended()) throw UsageError("the script has no 'end'");
  } catch (const UsageError& error) {
    throw UsageError(name + ", line " + std::to_string(line_number) + ": " + error.what());
  }
  return parser.script;
}

}  // namespace hosts
