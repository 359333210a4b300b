#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "hosts/replay/blind_graphics.h"
#include "hosts/sdl/image_file.h"
#include "hosts/sdl/resource_file.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_graphics.h"
#include "support/descriptors.h"
#include "support/file_rights.h"
#include "support/listeners.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

void make_socket(const std::filesystem::path& file) {
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot make the socket " + file.string());
  }
  close(listening);
}

// Runs it on a thread of its own that is held to the files' modes, as a player is, even where the
// tests run as root: capabilities belong to a thread. SDL's, since SDL frees what it keeps for a
// thread only when a thread of its own ends.
void as_a_player(const std::function<void()>& run) {
  const auto play = [](void* run) {
    if (hold_to_file_modes()) {
      (*static_cast<const std::function<void()>*>(run))();
    } else {
      ADD_FAILURE() << "cannot hold the thread to the files' modes";
    }
    return 0;
  };
  SDL_WaitThread(SDL_CreateThread(play, "player", const_cast<std::function<void()>*>(&run)),
                 nullptr);
}

// While it lives, a reader that blocks in opening the pipe is let go within a few seconds, and the
// test fails: without it, such a test would wait for ever.
class PipeWatch {
 public:
  explicit PipeWatch(std::filesystem::path pipe)
      : pipe_(std::move(pipe)), watch_([this] { watch(); }) {}
  PipeWatch(const PipeWatch&) = delete;
  PipeWatch& operator=(const PipeWatch&) = delete;
  ~PipeWatch() {
    {
      const std::scoped_lock lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    watch_.join();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!ended_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) {
      // Opened to write without waiting, it meets only a reader that is there.
      const int writer = open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) continue;
      close(writer);
      ADD_FAILURE() << "a reader waited in opening " << pipe_;
    }
  }

  std::filesystem::path pipe_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watch_;
};

// Every resource is opened as a plain file without waiting: whatever else stands in its place is
// refused at once, naming it and saying why. A picture or the font that cannot be had ends the
// game; a sound is told once and left out.
TEST(ResourceFiles, WhatIsNotAPlainFileToReadIsRefusedAtOnceWithWhy) {
  const ScratchFolder folder;
  struct Unfit {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string why;
  };
  const Unfit files[] = {
      {"missing", [](auto&) {}, "there is no such file"},
      {"empty", [&](auto& file) { folder.write(file.filename(), ""); }, "it is empty"},
      {"folder", [](auto& file) { std::filesystem::create_directory(file); }, "it is a folder"},
      {"pipe", [](auto& file) { mkfifo(file.c_str(), 0600); }, "it is a named pipe"},
      {"socket", make_socket, "it is a socket"},
      {"device", [](auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
       "it is a device"},
      {"loop", [](auto& file) { std::filesystem::create_symlink(file.filename(), file); },
       "its links go round in a loop"},
      {"plain/inside", [&](auto& file) { folder.write(file.parent_path().filename(), "words"); },
       "a part of its path is not a folder"},
      // Told in the system's words, as is every error that has none of ours.
      {std::string(300, 'n'), [](auto&) {}, std::generic_category().message(ENAMETOOLONG)},
      {"secret",
       [&](auto& file) {
         folder.write(file.filename(), "words");
         std::filesystem::permissions(file, std::filesystem::perms::none);
       },
       "there is no right to read it"},
      // Some of SDL_mixer's decoders would read it whole. Sparse, it takes no room on the disk.
      {"huge",
       [&](auto& file) {
         folder.write(file.filename(), "");
         std::filesystem::resize_file(file, hosts::largest_resource_bytes + 1);
       },
       "more than a resource may, 16 MiB"},
  };
  for (const Unfit& file : files) file.make(folder / file.name);
  const PipeWatch watch(folder / "pipe");

  as_a_player([&] {
    WarningLog log;
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const auto audio = hosts::SdlAudio::open(folder / "", log);
    hosts::SdlGraphics graphics(folder / "", log);
    hosts::BlindGraphics blind(folder / "");
    for (const Unfit& file : files) {
      SCOPED_TRACE(file.name);
      const int free_before = lowest_free_descriptor();
      const auto named_with_why = testing::ThrowsMessage<std::runtime_error>(testing::AllOf(
          testing::HasSubstr((folder / file.name).string()), testing::HasSubstr(file.why)));
      EXPECT_THAT([&] { graphics.load_image(file.name); }, named_with_why);
      EXPECT_THAT([&] { hosts::load_surface(folder / file.name); }, named_with_why);
      EXPECT_THAT([&] { graphics.render_text("words", file.name, 20); }, named_with_why);
      EXPECT_THAT([&] { blind.load_image(file.name); }, named_with_why);
      EXPECT_THAT([&] { blind.render_text("words", file.name, 20); }, named_with_why);
      EXPECT_EQ(lowest_free_descriptor(), free_before) << "a refused file is left open";

      log.warnings.clear();
      audio->play_music(file.name);
      audio->play_effect(file.name, platform::Playback::once);
      audio->play_effect(file.name, platform::Playback::once);
      EXPECT_THAT(log.warnings,
                  testing::ElementsAre(testing::HasSubstr(file.why), testing::HasSubstr(file.why)));
    }
    // Nor is one that is read.
    const int free_before = lowest_free_descriptor();
    hosts::load_surface(hosts::resource_folder() / "Home.png");
    EXPECT_EQ(lowest_free_descriptor(), free_before) << "a file that was read is left open";
  });
}

// The bound is the most that a resource may hold.
TEST(ResourceFiles, AResourceOfJustTheMostBytesThatOneMayHoldIsRead) {
  const ScratchFolder folder;
  std::filesystem::copy_file(hosts::resource_folder() / "fonts/arial.ttf", folder / "font.ttf");
  std::filesystem::resize_file(folder / "font.ttf", hosts::largest_resource_bytes);
  WarningLog log;
  hosts::SdlGraphics graphics(folder / "", log);
  EXPECT_NO_THROW(graphics.render_text("words", "font.ttf", 20));
}

// As where a launcher closed it: a resource may then be the first file that is opened.
TEST(ResourceFiles, WithoutAStandardInputResourcesAreRead) {
  const int input = dup(STDIN_FILENO);
  close(STDIN_FILENO);
  EXPECT_EQ(lowest_free_descriptor(), STDIN_FILENO);
  EXPECT_NO_THROW(hosts::load_surface(hosts::resource_folder() / "Home.png"));
  WarningLog log;
  EXPECT_NO_THROW(hosts::SdlGraphics(hosts::resource_folder(), log)
                      .render_text("words", "fonts/arial.ttf", 20));
  dup2(input, STDIN_FILENO);
  close(input);
}

// A TrueType font's bytes, whose fields can be set as a font editor's slip would leave them.
class FontBytes {
 public:
  explicit FontBytes(std::string bytes) : bytes_(std::move(bytes)) {}

  // The big-endian 16-bit field at that offset into the table.
  void set(std::string_view table, std::size_t offset, std::uint16_t value) {
    const std::size_t at = table_start(table) + offset;
    bytes_[at] = static_cast<char>(value >> 8);
    bytes_[at + 1] = static_cast<char>(value);
  }
  std::uint16_t get(std::string_view table, std::size_t offset) const {
    return number(table_start(table) + offset, 2);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::uint32_t number(std::size_t at, int size) const {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
    return value;
  }
  // From the table directory: after twelve bytes, sixteen for each table, of its tag, checksum,
  // offset and length.
  std::size_t table_start(std::string_view table) const {
    for (std::size_t record = 12; record < 12 + 16 * number(4, 2); record += 16) {
      if (bytes_.compare(record, 4, table) == 0) return number(record + 8, 4);
    }
    throw std::runtime_error("no table " + std::string(table));
  }

  std::string bytes_;
};

// A text's surface is measured before it is made, and one larger than any picture, far beyond what
// the window shows, is refused, naming the font: so a font whose glyphs measure absurdly ends the
// game at once rather than taking gigabytes.
TEST(ResourceFiles, ATextLargerThanAPictureMayBeIsRefusedNamingItsFont) {
  const ScratchFolder folder;
  const std::filesystem::path game_font = hosts::resource_folder() / "fonts" / "arial.ttf";
  std::ifstream game_font_file(game_font, std::ios::binary);
  const std::string game_font_bytes{std::istreambuf_iterator<char>(game_font_file), {}};
  struct Absurd {
    const char* name;
    std::function<void(FontBytes&)> change;
    std::string text;
    int size;
  };
  const Absurd fonts[] = {
      {"sixteen_units_per_em", [](FontBytes& font) { font.set("head", 18, 16); }, "0  %", 20},
      {"advances_of_65535",
       [](FontBytes& font) {
         const std::uint16_t advances = font.get("hhea", 34);
         for (std::size_t i = 0; i < advances; ++i) font.set("hmtx", 4 * i, 65535);
       },
       "100  %", 30},
      {"ascent_of_32767", [](FontBytes& font) { font.set("hhea", 4, 32767); }, "0", 300},
      {"the_games_own_with_a_long_text", [](FontBytes&) {}, std::string(200, 'W'), 30},
  };
  WarningLog log;
  hosts::SdlGraphics graphics(folder / "", log);
  for (const Absurd& font : fonts) {
    SCOPED_TRACE(font.name);
    FontBytes bytes(game_font_bytes);
    font.change(bytes);
    const std::string file = std::string(font.name) + ".ttf";
    folder.write(file, bytes.bytes());
    EXPECT_THAT([&] { graphics.render_text(font.text, file, font.size); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::AllOf(testing::HasSubstr((folder / file).string()),
                                   testing::HasSubstr("larger than a text may be, 4096 a side"))));
  }
  // The game's own, at its size.
  EXPECT_NO_THROW(graphics.render_text("100  %", game_font, 60));
}

}  // namespace
}  // namespace tests
