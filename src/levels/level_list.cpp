/*
 * Maps level numbers to scene factories, type tests and map positions through one constant array.
 * Position in the array decides the number, so the order of its rows is the order of play.
 */
#include "levels/level_list.h"

#include <array>
#include <stdexcept>
#include <typeinfo>

#include "levels/level1.h"
#include "levels/level10.h"
#include "levels/level2.h"
#include "levels/level3.h"
#include "levels/level4.h"
#include "levels/level5.h"
#include "levels/level6.h"
#include "levels/level7.h"
#include "levels/level8.h"
#include "levels/level9.h"

namespace keysneak {
namespace {

template <class Level>
constexpr LevelEntry entry(engine::Vec2 badge_position, engine::Vec2 lock_position = {}) {
  // The lambda captures nothing, so it converts to the plain function pointer in LevelEntry. It
  // matches the exact class only, not a base.
  return {&Level::scene, [](const LevelScene& level) { return typeid(level) == typeid(Level); },
          badge_position, lock_position};
}

constexpr auto levels = std::to_array<LevelEntry>({
    entry<Level1>({236, 164}),
    entry<Level2>({252, 298}, {267, 279}),
    entry<Level3>({180, 404}, {191, 399}),
    entry<Level4>({198, 527}, {211, 527}),
    entry<Level5>({312, 647}, {328, 638}),
    entry<Level6>({492, 638}, {494, 632}),
    entry<Level7>({607, 601}, {629, 590}),
    entry<Level8>({564, 495}, {563, 488}),
    entry<Level9>({649, 393}, {639, 378}),
    entry<Level10>({835, 281}, {819, 265}),
});

}  // namespace

int level_count() {
  return static_cast<int>(levels.size());
}

const LevelEntry& level_entry(int number) {
  // Number 0 becomes a huge index and at() throws std::out_of_range, as it does for a number past
  // the last level.
  return levels.at(number - 1);
}

int level_number(const LevelScene& level) {
  for (int number = 1; number <= level_count(); ++number) {
    if (level_entry(number).is(level)) return number;
  }
  throw std::logic_error("a level that is not in the list");
}

}  // namespace keysneak
