/*
 * Runs a script against the game and prints what the game does. The options are parsed first and
 * then the script, whose opening lines override them. The play loop brings a Simulation to each
 * command's time and carries the command out, while records come back through one print function:
 * warnings go to the error log, the rest to the output as lines of tab-separated fields.
 * Exceptions end in replay, which turns them into its exit status.
 */
#include "hosts/replay/replay.h"

#include <algorithm>
#include <fstream>
#include <iomanip>

#include "hosts/replay/blind_graphics.h"
#include "hosts/replay/script.h"
#include "hosts/sdl/offscreen.h"
#include "hosts/sdl/sdl_graphics.h"
#include "platform/parse_number.h"
#include "platform/store/file_store.h"

namespace hosts {
namespace {

constexpr char usage[] = "usage: keysneak-replay SCRIPT [--store FILE] [--size WxH] [--fps N]";

struct Options {
  std::optional<std::string> script;
  std::optional<std::string> store;
  Setup setup;
};

// An empty optional compares as less than 1, so text that is no number is refused by the same test
// as 0.
std::optional<int> parse_count(std::string_view text, int most) {
  const std::optional<int> count = platform::parse_number<int>(text);
  return count >= 1 && count <= most ? count : std::nullopt;
}

platform::Size parse_size(const std::string& text) {
  constexpr int longest_side = 8192;
  // Without an 'x', cross is npos and cross + 1 wraps round to 0, so "800" would parse as both
  // width and height. Only the test for npos refuses it.
  const std::size_t cross = text.find('x');
  const auto width = parse_count(text.substr(0, cross), longest_side);
  const auto height = parse_count(text.substr(cross + 1), longest_side);
  if (cross == std::string::npos || !width || !height) {
    throw UsageError("bad --size '" + text + "'");
  }
  return {static_cast<float>(*width), static_cast<float>(*height)};
}

int parse_fps(const std::string& text) {
  const std::optional<int> fps = parse_count(text, 10'000);
  if (!fps) throw UsageError("bad --fps '" + text + "'");
  return *fps;
}

Options parse_options(std::span<const std::string> arguments) {
  Options options;
  for (auto next = arguments.begin(); next != arguments.end();) {
    const std::string& argument = *next++;
    // Takes the word after the option and moves `next` past it, so the loop goes on with the
    // option that follows. An option given twice keeps its last value.
    const auto value = [&] {
      if (next == arguments.end()) throw UsageError(argument + " needs a value");
      return *next++;
    };
    if (argument == "--store") {
      options.store = value();
    } else if (argument == "--size") {
      options.setup.view_size = parse_size(value());
    } else if (argument == "--fps") {
      options.setup.frames_per_second = parse_fps(value());
    } else if (argument.starts_with('-') || options.script) {
      // A second script name ends up here too, since only one is taken.
      throw UsageError("unknown option '" + argument + "'; " + usage);
    } else {
      options.script = argument;
    }
  }
  if (!options.script) throw UsageError(std::string("no script; ") + usage);
  return options;
}

// The game's and the store's troubles are for the user, and no part of the output.
class ErrorLog final : public platform::Log {
 public:
  explicit ErrorLog(std::ostream& errors) : errors_(errors) {}

  void debug(std::string_view, std::string_view) override {}
  void warn(std::string_view text) override { errors_ << "keysneak-replay: " << text << '\n'; }

 private:
  std::ostream& errors_;
};

// The output does not name the fields, so a reader has only their order to go by.
Record node_record(const NodeState& node) {
  return {"node",
          node.image,
          to_field(node.position.x),
          to_field(node.position.y),
          to_field(node.scale.x),
          to_field(node.scale.y),
          to_field(node.rotation),
          std::to_string(node.opacity),
          node.visible ? "1" : "0",
          to_field(node.percentage)};
}

void play(const Script& script, platform::Store& store, std::ostream& out, platform::Log& log) {
  using Kind = Command::Kind;
  // A warning goes to the log without its time. Any other record becomes one line: {"music",
  // "a.mp3"} at half a second prints 0.500, a tab, music, a tab and a.mp3.
  const auto print = [&out, &log](double seconds, const Record& record) {
    if (record.front() == "warning") return log.warn(record.back());
    out << std::fixed << std::setprecision(3) << seconds;
    for (const std::string& field : record) out << '\t' << field;
    out << '\n';
  };

  // The order of these locals matters: they are destroyed in reverse, so the game goes before the
  // graphics it draws with, and the graphics before the screen whose renderer they use.
  std::optional<Offscreen> screen;
  std::unique_ptr<platform::Graphics> graphics;
  // Only a shot needs real pixels. The screen therefore exists exactly when the script has a shot,
  // which is what lets that command use it unchecked.
  if (std::ranges::count(script.commands, Kind::shot, &Command::kind) > 0) {
    screen.emplace(script.setup.view_size);
    graphics = std::make_unique<SdlGraphics>(screen->renderer(), resource_folder(), log);
  } else {
    graphics = std::make_unique<BlindGraphics>(resource_folder());
  }

  // The constructor already launches the game, so its records from the launch are printed here, at
  // 0.000, before any command.
  Simulation game(script.setup, *graphics, store, print);
  for (const Command& command : script.commands) {
    // Commands whose times round to the same frame run no frame between them, and act in the order
    // of the script.
    game.run_until(command.time);
    switch (command.kind) {
      case Kind::touch:
        game.engine().scenes().touch(command.phase, command.touch);
        break;
      case Kind::background:
        game.engine().application().enter_background();
        break;
      case Kind::foreground:
        game.engine().application().enter_foreground();
        break;
      case Kind::dump:
        for (const NodeState& node : game.nodes()) print(game.now(), node_record(node));
        break;
      case Kind::shot:
        game.engine().draw();
        screen->save_png(command.file);
        break;
      case Kind::end:
        return;
    }
  }
}

}  // namespace

int replay(std::span<const std::string> arguments, std::ostream& out, std::ostream& errors) {
  ErrorLog log(errors);
  try {
    const Options options = parse_options(arguments);
    std::ifstream text(*options.script);
    if (!text) throw UsageError("cannot read " + *options.script);
    const Script script = parse_script(text, *options.script, options.setup);

    const auto store = options.store ? std::make_unique<platform::FileStore>(*options.store, log)
                                     : std::make_unique<platform::MemoryStore>();
    play(script, *store, out, log);
    // The stream may hold text back, so a failed write can show up only at the flush. Without this
    // test, output that was cut short would still exit with 0.
    if (!out.flush()) throw std::runtime_error("cannot write the output");
    return 0;
  } catch (const UsageError& error) {
    // UsageError is itself a std::exception, so it has to be caught first to get a status of its
    // own.
    log.warn(error.what());
    return 2;
  } catch (const std::exception& error) {
    log.warn(error.what());
    return 1;
  }
}

}  // namespace hosts
