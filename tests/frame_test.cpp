/*
 * Checks the patches that the engine puts into a frame, without rendering any pixels. Most tests
 * run a scripted level to a given second, take the scene's frame, and have drawn() gather the
 * patches of one image in view coordinates. The geometry helpers then compare those pieces with
 * the game's own state: the percentage of a bar, the time left, or whether a node should show. The
 * parameterized cases at the end skip the scene and draw a small node tree straight into a frame
 * of their own.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/sprite.h"
#include "support/game.h"

namespace tests {
namespace {

using engine::Node;
using engine::Sprite;
using platform::Frame;
using platform::Polygon;
using platform::Rect;

constexpr Vec2 officer_2_of_level_3{850, 394};

// What the frame that the engine hands the graphics draws of one image, in the view.
struct Drawn {
  Rect image;                   // where all of it would go
  std::vector<Polygon> pieces;  // what of it shows
  std::vector<int> opacities;   // one for each piece
};

// Patches are matched by the address of their image, not by node, so two nodes that show the same
// picture both add to the result. Pieces and opacities grow together, so index i of one belongs to
// index i of the other.
Drawn drawn(const Frame& frame, const std::string& image) {
  const platform::Image* wanted = engine::textures().get(image)->image.get();
  Drawn found;
  for (const platform::Patch& patch : frame.patches) {
    if (patch.image != wanted) continue;
    // Each match overwrites this, so with several patches it is the place of the last one.
    found.image = patch.to_view.bounds_of(platform::unit_square);
    Polygon& piece = found.pieces.emplace_back();
    for (const Vec2 corner : patch.outline) piece.push_back(patch.to_view.apply(corner));
    found.opacities.push_back(patch.opacity);
  }
  return found;
}

// Whether the convex piece holds the point, whichever way its corners run.
bool covers(const Polygon& piece, Vec2 point) {
  // Holds the last nonzero side seen. It starts at 0 so that the first edge cannot fail, whichever
  // sign it gives.
  float sign = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const Vec2 edge = piece[(i + 1) % piece.size()] - piece[i];
    const Vec2 to_point = point - piece[i];
    // The cross product is positive when the point lies left of the edge and negative when right.
    // For the edge (0,0) to (2,0) and the point (1,1) it is 2 * 1 - 0 * 1 = 2. A zero, on the
    // edge's own line, decides nothing, so points on the border count as held.
    const float side = edge.x * to_point.y - edge.y * to_point.x;
    if (side * sign < 0) return false;
    if (side != 0) sign = side;
  }
  return true;
}

bool covers(const Drawn& drawn, Vec2 point) {
  return std::ranges::any_of(drawn.pieces,
                             [&](const Polygon& piece) { return covers(piece, point); });
}

// The at() calls throw if there is no piece or the first has no corner, so callers check for
// pieces first.
Rect bounds(const std::vector<Polygon>& pieces) {
  Rect box{pieces.at(0).at(0), pieces.at(0).at(0)};
  for (const Polygon& piece : pieces) {
    for (const Vec2 corner : piece) {
      box = {{std::min(box.min.x, corner.x), std::min(box.min.y, corner.y)},
             {std::max(box.max.x, corner.x), std::max(box.max.y, corner.y)}};
    }
  }
  return box;
}

// A bar fills from its left edge, over its whole height; an empty one draws nothing.
void expect_bar(Game& game, const std::string& image) {
  SCOPED_TRACE(image + " at " + std::to_string(game.now()));
  const float percentage = game.node(image).percentage;
  const Drawn bar = drawn(game.engine().scenes().frame(), image);
  if (percentage == 0) {
    EXPECT_THAT(bar.pieces, testing::IsEmpty());
    return;
  }
  // A failure here leaves this helper before bounds() could throw, but the calling test goes on to
  // its next bar.
  ASSERT_THAT(bar.pieces, testing::Not(testing::IsEmpty()));
  const Rect shown = bounds(bar.pieces);
  const float width = bar.image.max.x - bar.image.min.x;
  EXPECT_NEAR(shown.min.x, bar.image.min.x, 0.01f);
  // An image from x = 100 to 300 at 25 percent must end at 100 + 200 * 25 / 100 = 150.
  EXPECT_NEAR(shown.max.x, bar.image.min.x + width * percentage / 100, 0.01f);
  EXPECT_NEAR(shown.min.y, bar.image.min.y, 0.01f);
  EXPECT_NEAR(shown.max.y, bar.image.max.y, 0.01f);
}

TEST(DrawnFrame, StageBarsAndTheKeyMeterShowTheirShareFromTheLeft) {
  Game game({.level = 3});
  game.at(1.5).press(officer_2_of_level_3);
  for (const double seconds : {3.0, 4.0, 5.0, 5.5}) {
    game.at(seconds);
    for (const char* image : {"Level_green.png", "Level_orange.png", "Level_fill_progress.png"}) {
      expect_bar(game, image);
    }
  }
  // These two values show that the last pass of the loop met partly filled bars; at 0 percent,
  // expect_bar checks only that nothing is drawn.
  EXPECT_EQ(game.key_meter(), 25) << "a key has come";
  EXPECT_EQ(game.node("Level_orange.png").percentage, 50);
}

TEST(DrawnFrame, TheWatchShowsTheTimeLeftClockwiseFromTwelve) {
  Game game({.level = 3});
  for (const double seconds : {5.0, 20.0, 35.0, 45.0}) {
    // The time left is out of 100, so 75 left is 0.75 of a turn.
    const float turns = game.at(seconds).time_left() / 100;
    const Drawn dial = drawn(game.engine().scenes().frame(), "Level_watch_progrssfill.png");
    const Vec2 centre = (dial.image.min + dial.image.max) * 0.5f;
    // Sample points lie 0.3 of the picture's size from its centre, well inside the dial, with a
    // reach for each axis in case it is not square.
    const Vec2 reach = (dial.image.max - dial.image.min) * 0.3f;
    // Samples each tenth of a turn, but for the hand's own.
    for (float turn = 0.025f; turn < 1; turn += 0.05f) {
      if (std::abs(turn - turns) < 0.01f) continue;
      // Sine goes to x and cosine to y, so that turn 0 points up and the angle grows clockwise: a
      // quarter turn gives (reach.x, 0), which is three o'clock.
      const float angle = turn * 2 * std::numbers::pi_v<float>;
      const Vec2 point = centre + Vec2{std::sin(angle) * reach.x, std::cos(angle) * reach.y};
      EXPECT_EQ(covers(dial, point), turn < turns)
          << turn << " of a turn past twelve, with " << turns << " left at " << seconds << " s";
    }
  }
}

TEST(DrawnFrame, WhatAPlayerCannotSeeIsNotDrawn) {
  Game game({.level = 3});
  game.at(20.5).press(officer_2_of_level_3);
  game.at(24.45);
  // The blink must be in its dark half at this moment, or the exclamation mark below would rightly
  // be drawn.
  ASSERT_FALSE(game.node("Level_Exclamation.png").visible) << "between two blinks";
  const Frame frame = game.engine().scenes().frame();
  for (const char* image : {
           "Level_light.png",        // hidden
           "Level_Exclamation.png",  // blinking
           "char_back_1.png",        // clear
           "Level_light1.png",       // shrunk to nothing
           "Level_jailer.png",       // parked off the view
           "Level_key.png",          // parked far off
           "line.png",               // clear and far off
       }) {
    // The node must exist, or its missing patches would prove nothing.
    ASSERT_THAT(game.all(image), testing::Not(testing::IsEmpty())) << image;
    EXPECT_THAT(drawn(frame, image).pieces, testing::IsEmpty()) << image;
  }
  // The counterpart: exactly one patch each, fully opaque, so an empty frame cannot pass.
  for (const char* image : {"Level_bg.png", "Level_back.png", "Level_boy_run_front_2.png"}) {
    EXPECT_THAT(drawn(frame, image).opacities, testing::ElementsAre(255)) << image;
  }
}

// A key on a root node that is out of the way, unless a case moves it.
struct NodeCase {
  const char* name;
  std::function<void(Node& parent, Sprite& key)> arrange;
  std::vector<int> opacities;  // of the key's patches

  // GoogleTest finds this by its name and signature, and prints the case's name for the parameter.
  friend void PrintTo(const NodeCase& node_case, std::ostream* out) { *out << node_case.name; }
};

class NodeDrawing : public testing::TestWithParam<NodeCase> {};

TEST_P(NodeDrawing, DrawsWhatShows) {
  Game game;
  auto* parent = engine::make_node<Node>();
  auto* key = parent->add_child(engine::make_node<Sprite>("Level_key.png"));
  key->position = {512, 384};
  // The case changes the nodes before the draw, so its changes override the central position set
  // above.
  GetParam().arrange(*parent, *key);
  // The frame starts without patches and the parent is drawn into it directly, so what is found
  // comes from this small tree alone.
  Frame frame{.view = {1024, 768}};
  parent->draw(frame, {});
  EXPECT_EQ(drawn(frame, "Level_key.png").opacities, GetParam().opacities);
}

// The two parent cases differ on purpose: a hidden parent hides the key, while a clear parent
// leaves it at 255, since opacity is not passed down.
INSTANTIATE_TEST_SUITE_P(
    Key, NodeDrawing,
    testing::Values(
        NodeCase{"Shown", [](Node&, Sprite&) {}, {255}},
        NodeCase{"HalfClear", [](Node&, Sprite& key) { key.opacity = 128; }, {128}},
        NodeCase{"Clear", [](Node&, Sprite& key) { key.opacity = 0; }, {}},
        NodeCase{"Hidden", [](Node&, Sprite& key) { key.visible = false; }, {}},
        NodeCase{"HiddenParent", [](Node& parent, Sprite&) { parent.visible = false; }, {}},
        NodeCase{"ClearParent", [](Node& parent, Sprite&) { parent.opacity = 0; }, {255}},
        NodeCase{"Flat", [](Node&, Sprite& key) { key.scale.y = 0; }, {}},
        NodeCase{"PastTheRightEdge",
                 [](Node&, Sprite& key) { key.position.x = 1024 + key.size().width; },
                 {}},
        NodeCase{"AcrossTheLeftEdge", [](Node&, Sprite& key) { key.position.x = 0; }, {255}},
        NodeCase{"TurnedIntoTheView",
                 [](Node&, Sprite& key) {
                   // With the anchor on its right edge, the unturned key would span -1.5 to -0.5
                   // of its width, wholly out of view. Half a turn about that anchor makes it span
                   // -0.5 to 0.5, so culling must take the rotation into account.
                   key.position = {-key.size().width / 2, 384};
                   key.anchor = {1, 0.5f};
                   key.rotation = 180;
                 },
                 {255}},
        NodeCase{"InTheViewBelowAParentOutOfIt",
                 [](Node& parent, Sprite& key) {
                   // The two shifts cancel: -5000 + 512 + 5000 = 512, so the key is in the middle
                   // though its parent is far outside. Culling by the parent's place would lose
                   // it.
                   parent.position = {-5000, 0};
                   key.position.x += 5000;
                 },
                 {255}}),
    [](const testing::TestParamInfo<NodeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tests
