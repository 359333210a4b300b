#include <gmock/gmock.h>

#include <array>
#include <cstdlib>
#include <sstream>

#include "hosts/replay/replay.h"
#include "hosts/sdl/offscreen.h"
#include "hosts/sdl/sdl_graphics.h"
#include "support/listeners.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

using hosts::OwnedSurface;

// Redrawn with KEYSNEAK_REDRAW_PICTURES=1 ctest --test-dir build -R Pictures
const std::filesystem::path references = KEYSNEAK_PICTURES;

// Small enough to keep in the repository, large enough for a bar's share to show.
constexpr char picture_size[] = "512x384";

struct Scene {
  const char* name;
  const char* progress;  // the stored progress, if any
  const char* script;    // in view pixels of the picture's size
  const char* moment;

  friend void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }
};

const Scene scenes[] = {
    // A stage bar and the key meter part-filled, the watch half gone, the mark between blinks.
    {"Theft", "", "level 3\n20.5 down 0 425 197  # an officer, after a sweep\n", "24.45"},
    // An overlay over the level, with its stars.
    {"LevelComplete", "", "level 1\n1.5 down 0 186 322  # an officer\n", "11"},
    // Three levels done, so three of the locks are clear.
    {"Map", "isRunMoreThanOnce=true\nGet_Level=3\nGet_Current_Level=4\n",
     "11.5 down 0 349 148  # play\n11.5 up 0\n", "13"},
};

std::uint32_t pixel(const SDL_Surface& picture, int x, int y) {
  return static_cast<const std::uint32_t*>(picture.pixels)[y * picture.pitch / 4 + x];
}

bool resemble(std::uint32_t a, std::uint32_t b) {
  constexpr int tolerance = 48;
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift & 0xFF) - (b >> shift & 0xFF))) > tolerance) {
      return false;
    }
  }
  return true;
}

// Whether something within a pixel of that place in `other` resembles it.
bool has_match(const SDL_Surface& picture, const SDL_Surface& other, int x, int y) {
  for (int near_y = std::max(y - 1, 0); near_y <= std::min(y + 1, other.h - 1); ++near_y) {
    for (int near_x = std::max(x - 1, 0); near_x <= std::min(x + 1, other.w - 1); ++near_x) {
      if (resemble(pixel(picture, x, y), pixel(other, near_x, near_y))) return true;
    }
  }
  return false;
}

// The pixels amid a patch of three by three that has no match in the other picture. Edges that
// move by a pixel, and colours that round another way, are no difference.
int differences(const SDL_Surface& a, const SDL_Surface& b) {
  if (a.w != b.w || a.h != b.h) return a.w * a.h;
  std::vector<bool> lost(static_cast<std::size_t>(a.w * a.h));
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) {
      lost[y * a.w + x] = !has_match(a, b, x, y) || !has_match(b, a, x, y);
    }
  }
  const auto amid_lost = [&](int x, int y) {
    for (int near = 0; near < 9; ++near) {
      if (!lost[(y + near / 3 - 1) * a.w + x + near % 3 - 1]) return false;
    }
    return true;
  };
  int count = 0;
  for (int y = 1; y + 1 < a.h; ++y) {
    for (int x = 1; x + 1 < a.w; ++x) count += amid_lost(x, y);
  }
  return count;
}

OwnedSurface read_picture(const std::filesystem::path& file) {
  const OwnedSurface loaded = hosts::load_surface(file);
  OwnedSurface picture(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_XRGB8888, 0));
  if (!picture) hosts::fail_with_sdl_error("cannot convert " + file.string(), "out of memory");
  return picture;
}

class Pictures : public testing::TestWithParam<Scene> {};

TEST_P(Pictures, LookAsTheyDid) {
  const Scene& scene = GetParam();
  const ScratchFolder folder;
  const std::string shot = folder / "shot.png";
  folder.write("script", scene.script + std::string(scene.moment) + " shot " + shot + '\n' +
                             scene.moment + " end\n");
  std::vector<std::string> arguments{folder / "script", "--size", picture_size};
  if (*scene.progress) {
    folder.write("progress", scene.progress);
    arguments.insert(arguments.end(), {"--store", folder / "progress"});
  }
  std::ostringstream out, errors;
  ASSERT_EQ(hosts::replay(arguments, out, errors), 0) << errors.str();

  const std::filesystem::path reference = references / (std::string(scene.name) + ".png");
  if (std::getenv("KEYSNEAK_REDRAW_PICTURES")) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
  // More than a pixel's shift of all the art makes, and fewer than a quarter of the watch's face.
  constexpr int allowed = 64;
  const int count = differences(*read_picture(shot), *read_picture(reference));
  if (count > allowed) {
    const std::string kept = testing::TempDir() + "keysneak-" + scene.name + ".png";
    std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
    ADD_FAILURE() << count << " pixels differ from " << reference << "; see " << kept;
  }
}

INSTANTIATE_TEST_SUITE_P(Scene, Pictures, testing::ValuesIn(scenes),
                         [](const testing::TestParamInfo<Scene>& info) {
                           return std::string(info.param.name);
                         });

// The scenes above show no node half clear and no fade. Here both dim an opaque picture over
// black to half its brightness.
TEST(SoftwareRenderer, DimsByOpacityAndByDarkness) {
  constexpr platform::Size view{64, 48};
  const hosts::Offscreen screen(view);
  WarningLog log;
  hosts::SdlGraphics graphics(screen.renderer(), hosts::resource_folder(), log);
  const std::unique_ptr<platform::Image> opaque = graphics.load_image("Level_bg.png");
  const auto draw = [&](std::uint8_t opacity, float darkness) {
    const platform::Transform fill{{view.width, 0}, {0, view.height}, {}};
    graphics.draw({.view = view,
                   .patches = {{opaque.get(), corners(platform::unit_square), fill, opacity}},
                   .darkness = darkness});
    return screen.picture();
  };
  const OwnedSurface full = draw(255, 0);
  for (const OwnedSurface& half : std::array{draw(128, 0), draw(255, 0.5f)}) {
    int worst = 0;
    for (int y = 0; y < half->h; ++y) {
      for (int x = 0; x < half->w; ++x) {
        for (int shift = 0; shift < 24; shift += 8) {
          const int whole = pixel(*full, x, y) >> shift & 0xFF;
          const int dimmed = pixel(*half, x, y) >> shift & 0xFF;
          worst = std::max(worst, std::abs(2 * dimmed - whole));
        }
      }
    }
    EXPECT_LE(worst, 4);
  }
}

}  // namespace
}  // namespace tests
