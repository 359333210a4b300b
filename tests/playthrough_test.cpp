/*
 * Plays whole games by their buttons against a store in memory. One scripted test wins the levels
 * in order and checks what each win stores, and another that a win out of sequence stores nothing.
 * After them a random player presses, drags and lifts, lets time pass and checks the game after
 * each turn, with its moves and its starting level both drawn from one seed.
 */
#include <gmock/gmock.h>

#include <random>

#include "levels/level_list.h"
#include "support/game.h"
#include "support/player.h"

namespace tests {
namespace {

TEST(Playthrough, TheCampaignLeadsFromAnEmptyStoreToEveryBadgeOpen) {
  platform::MemoryStore store;
  const auto open_map = [](Game& game) {
    game.at(11.5).tap("Home_play.png");
    game.wait(1.1);
  };
  {
    Game game({.random = {3, 0, 6, 1}}, {.store = &store});
    open_map(game);
    game.tap("Map_1.png");
    game.wait(1.1);
    for (int level = 1; level < keysneak::level_count(); ++level) {
      ASSERT_TRUE(win_level(game)) << "level " << level;
      EXPECT_EQ(store.get_int("Get_Level"), level);
      EXPECT_EQ(store.get_int("Get_Current_Level"), level + 1);
      // Empties the record, so that the ad found below can only come from the tap on the next
      // button.
      game.take_events();
      game.tap("Layer-27_0004_next.png");
      EXPECT_THAT(game.take_events(), testing::Contains("ad admob-fullscreen"));
      ASSERT_TRUE(game.wait(5).shows("Loadindbar_2.png"));
      game.wait(6.3);
    }
    ASSERT_TRUE(win_level(game));
    EXPECT_FALSE(game.shows("Layer-27_0004_next.png"));
    EXPECT_EQ(std::ssize(game.times_of("store Get_Level")), keysneak::level_count())
        << "the first run, and a win for each level but the last";
  }
  // The store outlives the first game, so this one can know of the wins only from what was stored.
  Game game({}, {.store = &store});
  open_map(game);
  EXPECT_EQ(std::ssize(game.all("Map_")), keysneak::level_count());
  EXPECT_FALSE(game.shows("Lock.png"));
}

TEST(Playthrough, OnlyTheNextLevelInSequenceIsSaved) {
  // With one level done, 2 is the next, so a win of 3 skips ahead; with three done, it is a
  // replay.
  for (const int completed : {1, 3}) {
    platform::MemoryStore store = store_after(completed);
    Game game({.level = 3}, {.store = &store});
    ASSERT_TRUE(win_level(game));
    EXPECT_THAT(game.times_of("store"), testing::IsEmpty());
  }
}

// Mashes the screen with three fingers, mostly where something answers, at uneven frame times.
class Monkey {
 public:
  Monkey(Game& game, unsigned seed) : game_(game), dice_(seed) {}

  void play_for(engine::Duration length) {
    // The count of frames may be 0, so several acts can fall in one instant. Only these frames
    // count towards the length, not the seconds spent in the background.
    for (engine::Duration played{}; played < length;) {
      act();
      for (int frames = roll(3) == 0 ? roll(150) : roll(8); frames > 0; --frames) {
        const std::chrono::milliseconds frame(roll(30) == 0 ? 100 : roll(60));
        game_.engine().advance(frame);
        played += frame;
      }
      game_.engine().draw();
      check();
      if (testing::Test::HasFailure()) return;
    }
  }

 private:
  // Needs at least one side. The bare remainder gives the same play for a seed with any standard
  // library, which a standard distribution would not promise.
  int roll(std::size_t sides) { return static_cast<int>(dice_() % sides); }

  Vec2 target() {
    const bool wants_officer = roll(4) != 0 && !game_.shows("black_layer.png");
    std::vector<NodeState> nodes = game_.all(wants_officer ? "Police" : "");
    if (nodes.empty()) nodes = game_.nodes();
    // The buttons are among the last.
    const std::size_t choices =
        roll(2) == 0 ? std::min<std::size_t>(nodes.size(), 5) : nodes.size();
    // Counts back from the end: of 12 nodes with 5 choices, it takes one of 7 to 11.
    return nodes[nodes.size() - 1 - roll(choices)].position;
  }

  void act() {
    const int finger = roll(4) == 0 ? 1 + roll(2) : 0;
    if (roll(40) == 0) {
      game_.engine().application().enter_background();
      game_.engine().advance(std::chrono::seconds(5));
      game_.engine().application().enter_foreground();
    } else if (!down_[finger]) {
      game_.press(target(), finger);
      down_[finger] = true;
    } else if (roll(5) == 0) {
      game_.drag(target(), finger);
    } else {
      game_.lift(finger);
      down_[finger] = false;
    }
  }

  void check() {
    EXPECT_LE(game_.all("Game-Over.png").size() + game_.all("Level-Complete.png").size(), 1u);
    const int stored = engine::services().store.get_int("Get_Level");
    EXPECT_GE(stored, progress_);
    progress_ = stored;
  }

  Game& game_;
  std::mt19937 dice_;
  std::array<bool, 3> down_{};
  int progress_ = 0;
};

// The seed is in the test's name. Each start, from the loading screen or from a level, is played
// twice: once with sweeps that catch, once with sweeps that never do. Together they play more than
// two hours.
const int starts = keysneak::level_count() + 1;

class RandomPlay : public testing::TestWithParam<int> {};

TEST_P(RandomPlay, NeverEndsALevelTwiceOrLosesProgress) {
  const int seed = GetParam();
  // With ten levels there are 11 starts, so seed 14 plays level 3 with harmless sweeps, and seed 3
  // the same level with real ones.
  const int level = seed % starts;
  platform::MemoryStore store = store_after(std::max(level - 1, 0));
  Game game(
      {.level = level > 0 ? std::optional(level) : std::nullopt, .random = {5, 2, 8, 0, 7, 1, 3}},
      {.store = &store, .harmless_sweeps = seed >= starts});  // so that it also wins
  Monkey(game, seed).play_for(std::chrono::minutes(6));
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomPlay, testing::Range(0, 2 * starts));

}  // namespace
}  // namespace tests
