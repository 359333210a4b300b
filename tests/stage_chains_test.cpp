#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "levels/level_list.h"
#include "support/game.h"

namespace tests {
namespace {

// A series of visits is written as one word a visit: the stages that gave keys (Green, Orange,
// Red), and then how it ended:
//   +  nothing more comes, and the bar frame shows      !  the level is won
//   -  nothing more comes, and the bar frame is hidden  >  the finger lifts right after that key
// A visit without a key takes 1.9 s, so one of them fits in a 3 s lock and two in a 5 s lock.
// Each series is the whole chain: it goes on until the level is won, a minute into the level, or
// until four visits in a row have given no key.
struct Officer {
  int level;
  int number;
  Vec2 bar_point;
  std::string long_visits;
  std::string short_visits;  // a letter a visit, each left after one key; a dot if none comes
};

// clang-format off
const Officer officers[] = {
    {1,  1, {221, 567}, "GG!",                 "GG"},
    {1,  2, {464, 693}, "GG!",                 "GG"},
    {1,  3, {620, 578}, "GG!",                 "GG"},

    {2,  1, {290, 588}, "GGO!",                "GGO"},
    {2,  2, {464, 693}, "GG- - G!",            "GG.G"},
    {2,  3, {432, 446}, "GOR!",                "GOR"},
    {2,  4, {930, 651}, "GG- - - G!",          "GG..G"},
    {2,  5, {766, 436}, "GGO!",                "GGG"},

    {3,  1, {280, 567}, "GGOR!",               "GORR"},
    {3,  2, {464, 693}, "GOR+ - - O!",         "GOR..O"},
    {3,  3, {403, 441}, "GG+ - - + -",         "GG...."},
    {3,  4, {833, 478}, "GOR+ - - - -",        "GOR...."},
    {3,  5, {833, 702}, "GR+ - - - -",         "GR...."},

    {4,  1, {146, 618}, "GG+ + + GG!",         "GG..GG"},
    {4,  2, {450, 693}, "GOR+ - - - -",        "GOR...."},
    {4,  3, {400, 396}, "GGOR!",               "GOR...."},
    {4,  4, {790, 714}, "GGR+ - G!",           "GGR.G"},
    {4,  5, {860, 512}, "G- - - - -",          "G...."},
    {4,  6, {878, 456}, "GORR!",               "GORR"},

    {5,  1, { 90, 614}, "GGOROROROR!",         "GGORRRRRRR"},
    {5,  2, {420, 720}, "GOR+ + + + +",        "GOR...."},
    {5,  3, {410, 433}, "GG+ - - + -",         "GG...."},
    {5,  4, {590, 519}, "ORRORRRRRR!",         "ORROOOOOOO"},
    {5,  5, {730, 717}, "GOR+ + + + +",        "GOR...."},
    {5,  6, {840, 582}, "GG+ - - + -",         "GG...."},
    {5,  7, {842, 427}, "GOR+ + + + +",        "GOR...."},

    {6,  1, {145, 629}, "GGOROROROR!",         "GGOROOOOOO"},
    {6,  2, {435, 722}, "GG+ - - + +",         "GG...."},
    {6,  3, {370, 466}, "GGO+ R+ - + - +",     "GGOR...."},
    {6,  4, {550, 554}, "GRR+ + + + +",        "GRR...."},
    {6,  5, {760, 718}, "GG- - - - -",         "GG...."},
    {6,  6, {800, 574}, "G+ OR+ + + + +",      "GOR...."},
    {6,  7, {830, 418}, "G+ ORRORRRRR!",       "GORROOOOOO"},
    {6,  8, {970, 609}, "OR+ + + + +",         "OR...."},

    {7,  1, {130, 620}, "GGOOR+ + + + +",      "GGOOR...."},
    {7,  2, {355, 534}, "GG+ - - + -",         "GG...."},
    {7,  3, {456, 726}, "GGO+ R+ + + + +",     "GGOR...."},
    {7,  4, {560, 568}, "ORR+ - - + -",        "ORR...."},
    {7,  5, {630, 416}, "GR+ + + + +",         "GR...."},
    {7,  6, {790, 728}, "GOR+ + + + +",        "GOR...."},
    {7,  7, {940, 566}, "G- - - - -",          "G...."},
    {7,  8, {870, 416}, "GG- - - - -",         "GG...."},

    {8,  1, {130, 620}, "GG+ - - GGGGGGGG!",   "GG..GGGGGGGG"},
    {8,  2, {355, 534}, "GGOROROROR!",         "GGOROOOOOO"},
    {8,  3, {456, 726}, "GG- - - - -",         "GG...."},
    {8,  4, {560, 568}, "ORR+ + + ORRRRRR!",   "ORR..O...O...O...O...O.."},
    {8,  5, {630, 416}, "GOR+ + + + +",        "GOR...."},
    {8,  6, {790, 728}, "G+ OR+ + + + +",      "GOR...."},
    {8,  7, {940, 566}, "GG- - - - -",         "GG...."},
    {8,  8, {870, 416}, "GR+ + + + +",         "GR...."},

    {9,  1, {130, 630}, "GGOR+ + + + +",       "GGOR...."},
    {9,  2, {430, 726}, "GOR+ + + + +",        "GOR...."},
    {9,  3, {366, 578}, "GG+ + + GGGGGGGG!",   "GG..GGGGGGGG"},
    {9,  4, {428, 452}, "GR+ + + + +",         "GR...."},
    {9,  5, {658, 512}, "GORORORORO!",         "GGGGGGGGGG"},
    {9,  6, {790, 728}, "G- - - - -",          "G...."},
    {9,  7, {754, 460}, "ORR- - - - -",        "ORR...."},
    {9,  8, {837, 595}, "GR+ + + + +",         "GR...."},
    {9,  9, {934, 424}, "GOR+ + + + +",        "GOR...."},

    {10, 1, {130, 630}, "GOR+ + + + +",        "GOR...."},
    {10, 2, {430, 726}, "GG+ + + GGGGGGGG!",   "GG..GGGGGGGG"},
    {10, 3, {366, 578}, "GRR+ + + GRRRRRR!",   "GRR..G...G...G...G...G.."},
    {10, 4, {428, 452}, "OR+ + + + +",         "OR...."},
    {10, 5, {658, 512}, "GG- - - - -",         "GG...."},
    {10, 6, {790, 728}, "OR+ + + + +",         "OR...."},
    {10, 7, {754, 460}, "GOR+ + + + +",        "GOR...."},
    {10, 8, {837, 595}, "GR+ + + + +",         "GR...."},
    {10, 9, {934, 424}, "GOR+ + + + +",        "GOR...."},
};
// clang-format on

constexpr char bar_frame[] = "Level_back.png";
constexpr double tick = 0.1;
constexpr std::size_t every_key = std::numeric_limits<std::size_t>::max();

struct Glance {
  char stage = 0;  // of the fullest bar; none while all are empty
  float key_meter = 0;
};

Glance glance(Game& game) {
  Glance seen;
  float fullest = 0;
  for (const NodeState& node : game.nodes()) {
    if (node.image == "Level_fill_progress.png") seen.key_meter = node.percentage;
    const char stage = node.image == "Level_green.png"    ? 'G'
                       : node.image == "Level_orange.png" ? 'O'
                       : node.image == "Level_red.png"    ? 'R'
                                                          : 0;
    if (stage && node.percentage > fullest) {
      fullest = node.percentage;
      seen.stage = stage;
    }
  }
  return seen;
}

// Plays one officer in a fresh level.
class Visitor {
 public:
  Visitor(int level, int officer, bool harmless_sweeps = true)
      : game_({.level = level}, {.harmless_sweeps = harmless_sweeps}), officer_(officer) {
    game_.at(1.1);
  }

  // Takes from the script only how many visits there are and where the finger lifts early.
  std::string play(const std::string& script) {
    std::string seen;
    std::istringstream words(script);
    for (std::string word; words >> word;) {
      if (!seen.empty()) seen += ' ';
      seen += visit(word.ends_with('>') ? word.size() - 1 : every_key);
    }
    return seen;
  }

  // Visits until the chain is over: the level is won, a minute has gone, or four visits in a row
  // give no key. The first of those would have armed a release, and none takes over 5 s.
  std::vector<std::string> play_chain(std::size_t keys_a_visit) {
    std::vector<std::string> visits;
    for (int keyless = 0; keyless < 4 && game_.now() < 60 && !game_.is_won();) {
      visits.push_back(visit(keys_a_visit));
      keyless = visits.back().size() == 1 ? keyless + 1 : 0;
    }
    return visits;
  }

  std::string visit(std::size_t keys_wanted) {
    game_.hold_officer(officer_);
    game_.wait(1);
    std::string keys;
    Glance before = glance(game_);
    for (int idle = 0; idle < 3 && keys.size() < keys_wanted && before.key_meter < 100;) {
      const Glance now = glance(game_.wait(tick));
      const bool key_came = now.key_meter > before.key_meter;
      if (key_came) keys += before.stage;
      idle = key_came || now.stage ? 0 : idle + 1;
      if (now.stage && !before.stage) bar_points.push_back(game_.node(bar_frame).position);
      before = now;
      if (game_.now() > 60) return keys + " and out of time";
    }
    const char frame = keys.size() == keys_wanted ? '>' : game_.shows(bar_frame) ? '+' : '-';
    game_.lift();
    game_.wait(before.key_meter < 100 ? 0.6 : 1);
    return keys + (game_.is_won() ? '!' : frame);
  }

  // Stays at home until just after a sweep, which leaves the most time before the next warning.
  void sit_out_a_sweep() {
    while (game_.node("Level_Exclamation.png").opacity == 0 && !game_.is_lost()) game_.wait(tick);
    game_.wait(2.6);
  }

  std::vector<Vec2> bar_points;  // where the frame stood whenever a bar began to fill

 private:
  Game game_;
  int officer_;
};

class StageChains : public testing::TestWithParam<int> {
 protected:
  static std::vector<Officer> officers_of_level() {
    std::vector<Officer> found(std::begin(officers), std::end(officers));
    std::erase_if(found, [](const Officer& officer) { return officer.level != GetParam(); });
    return found;
  }
};

TEST_P(StageChains, EveryOfficerGivesHisKeysAtHisBarPoint) {
  ASSERT_EQ(Game({.level = GetParam()}).officer_count(), std::ssize(officers_of_level()));
  for (const Officer& officer : officers_of_level()) {
    SCOPED_TRACE("officer " + std::to_string(officer.number));
    Visitor visitor(officer.level, officer.number);
    std::string seen;
    for (const std::string& visit : visitor.play_chain(every_key)) {
      seen += (seen.empty() ? "" : " ") + visit;
    }
    EXPECT_EQ(seen, officer.long_visits);
    EXPECT_FALSE(visitor.bar_points.empty());
    for (const Vec2 point : visitor.bar_points) EXPECT_EQ(point, officer.bar_point);
  }
}

TEST_P(StageChains, AnInterruptedChainGoesOnAtTheRightStage) {
  for (const Officer& officer : officers_of_level()) {
    std::string seen;
    for (const std::string& visit : Visitor(officer.level, officer.number).play_chain(1)) {
      seen += visit.size() > 1 ? visit.front() : '.';
    }
    EXPECT_EQ(seen, officer.short_visits) << "officer " << officer.number;
  }
}

TEST_P(StageChains, ThePrisonerCanGoOnBetweenRealSweeps) {
  for (const Officer& officer : officers_of_level()) {
    Visitor visitor(officer.level, officer.number, /*harmless_sweeps=*/false);
    std::string keys = officer.short_visits.substr(0, officer.short_visits.find('.'));
    // A red bar fills just as the sweep that it provokes comes, so it may be his last.
    if (const auto red = keys.find('R'); red != std::string::npos) keys.resize(red + 1);
    // Each visit waits out a sweep first, so the time would run out in a long chain.
    keys.resize(std::min<std::size_t>(keys.size(), 5));
    std::string seen;
    while (seen.size() < keys.size()) {
      visitor.sit_out_a_sweep();
      seen += visitor.visit(1).front();
    }
    EXPECT_EQ(seen, keys) << "officer " << officer.number;
  }
}

INSTANTIATE_TEST_SUITE_P(Level, StageChains, testing::Range(1, keysneak::level_count() + 1),
                         testing::PrintToStringParamName());

TEST(StageChainTurns, WhereTheFingerLiftsDecidesWhatTheNextVisitGives) {
  const struct {
    int level;
    int officer;
    std::string visits;
  } cases[] = {
      {2, 1, "G> GO!"},  // green bars count across visits
      {4, 3, "G> OR+ +"},
      {5, 4, "OR> RORRR>"},
      {6, 7, "G+ OR> RORRR>"},
      {8, 4, "ORR+ + + ORR> + + + OR>"},  // a visit to the spent officer arms a new release
      {9, 5, "GO> GOR> G> +"},            // spent for good unless left right after a red key
      {9, 5, "GORO> +"},
      {10, 3, "GRR+ + + GRR> + + + GRRR!"},
  };
  for (const auto& [level, officer, visits] : cases) {
    EXPECT_EQ(Visitor(level, officer).play(visits), visits)
        << "level " << level << ", officer " << officer;
  }
}

}  // namespace
}  // namespace tests
