#include "levels/level_list.h"

#include <array>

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

constexpr auto levels = std::to_array<LevelEntry>({
    {&Level1::scene, {236, 164}, {}},
    {&Level2::scene, {252, 298}, {267, 279}},
    {&Level3::scene, {180, 404}, {191, 399}},
    {&Level4::scene, {198, 527}, {211, 527}},
    {&Level5::scene, {312, 647}, {328, 638}},
    {&Level6::scene, {492, 638}, {494, 632}},
    {&Level7::scene, {607, 601}, {629, 590}},
    {&Level8::scene, {564, 495}, {563, 488}},
    {&Level9::scene, {649, 393}, {639, 378}},
    {&Level10::scene, {835, 281}, {819, 265}},
});

}  // namespace

int level_count() {
  return static_cast<int>(levels.size());
}

const LevelEntry& level_entry(int number) {
  return levels.at(number - 1);
}

}  // namespace keysneak
