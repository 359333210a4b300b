#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "hosts/replay/blind_graphics.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_graphics.h"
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
    hold_to_file_modes();
    if (!testing::Test::HasFatalFailure()) (*static_cast<const std::function<void()>*>(run))();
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
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* why;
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
      {"secret",
       [&](auto& file) {
         folder.write(file.filename(), "words");
         std::filesystem::permissions(file, std::filesystem::perms::none);
       },
       "there is no right to read it"},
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
      const auto named_with_why = testing::ThrowsMessage<std::runtime_error>(testing::AllOf(
          testing::HasSubstr((folder / file.name).string()), testing::HasSubstr(file.why)));
      EXPECT_THAT([&] { graphics.load_image(file.name); }, named_with_why);
      EXPECT_THAT([&] { hosts::load_surface(folder / file.name); }, named_with_why);
      EXPECT_THAT([&] { graphics.render_text("words", file.name, 20); }, named_with_why);
      EXPECT_THAT([&] { blind.load_image(file.name); }, named_with_why);
      EXPECT_THAT([&] { blind.render_text("words", file.name, 20); }, named_with_why);

      log.warnings.clear();
      audio->play_music(file.name);
      audio->play_effect(file.name, platform::Playback::once);
      audio->play_effect(file.name, platform::Playback::once);
      EXPECT_THAT(log.warnings,
                  testing::ElementsAre(testing::HasSubstr(file.why), testing::HasSubstr(file.why)));
    }
  });
}

}  // namespace
}  // namespace tests
