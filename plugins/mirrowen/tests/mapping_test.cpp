#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "plugin_harness.h"
#include "state.h"

namespace mirrowen {
namespace {

int cell(int row, int column) { return row * 256 + column; }

// Every texel holds its own index, so that a moved texel tells where it came from.
std::unique_ptr<Texture> numbered() {
  auto texture = std::make_unique<Texture>();
  for (int i = 0; i < TextureCells; ++i) (*texture)[i] = static_cast<uint32_t>(i);
  return texture;
}

TEST(MirrowenMapping, ScrollingWrapsAtBothEdges) {
  const auto from = numbered();
  auto to = std::make_unique<Texture>();
  scroll(*from, *to, 3, 1);
  EXPECT_EQ((*to)[cell(0, 0)], uint32_t(cell(1, 3)));
  EXPECT_EQ((*to)[cell(255, 253)], uint32_t(cell(0, 0)));
  EXPECT_EQ((*to)[cell(254, 255)], uint32_t(cell(255, 2)));
  // Positions far past the texture (and below 0) wrap the same way.
  auto far = std::make_unique<Texture>();
  scroll(*from, *far, 3 + 256 * 7, 1 - 256 * 3);
  EXPECT_EQ(*far, *to);
}

TEST(MirrowenMapping, LookupTakesTheTexelTheTableNames) {
  const auto from = numbered();
  auto table = std::make_unique<MappingTable>();
  for (int k = 0; k < TextureCells; ++k) (*table)[k] = static_cast<uint16_t>(65535 - k);
  auto to = std::make_unique<Texture>();
  lookup(*from, *table, *to);
  EXPECT_EQ((*to)[0], 65535u);
  EXPECT_EQ((*to)[cell(1, 2)], uint32_t(65535 - cell(1, 2)));
}

TEST(MirrowenMapping, RotozoomTurnsAboutTheCentreAndMagnifies) {
  const auto from = numbered();
  auto to = std::make_unique<Texture>();
  rotozoom(*from, *to, 0.0, 1.0);
  EXPECT_EQ(*to, *from) << "no turn, no zoom";

  // A quarter turn: output (y, x) shows texel (x, 255 - y). (sin - cos) x 131072 comes out just
  // below 131072, and the start truncates it, so the columns land one texel short of -y.
  rotozoom(*from, *to, std::numbers::pi / 2, 1.0);
  for (const auto& [y, x] : {std::pair{0, 0}, std::pair{3, 7}, std::pair{128, 128}, std::pair{255, 1}})
    EXPECT_EQ((*to)[cell(y, x)], uint32_t(cell(x, 255 - y))) << y << "," << x;

  // Twice as large: output (y, x) shows texel (64 + y / 2, 64 + x / 2); the centre stays put.
  rotozoom(*from, *to, 0.0, 2.0);
  for (const auto& [y, x] : {std::pair{0, 0}, std::pair{128, 128}, std::pair{255, 3}})
    EXPECT_EQ((*to)[cell(y, x)], uint32_t(cell(64 + y / 2, 64 + x / 2))) << y << "," << x;
}

TEST(MirrowenEffects, FiveHundredFramesEachInOrder) {
  const std::pair<uint32_t, int32_t> cases[] = {{1, 0},    {499, 0},  {500, 1},  {999, 1},  {1000, 2},
                                                {1500, 3}, {2000, 4}, {2499, 4}, {2500, 0}, {3000, 1}};
  for (const auto& [frame, effect] : cases) {
    uint32_t counter = frame - 1;
    EXPECT_EQ(advanceFrame(counter), effect) << "frame " << frame;
    EXPECT_EQ(counter, frame);
  }
}

TEST(MirrowenEffects, EachEffectMovesItsOwnWay) {
  struct Case {
    int32_t effect;
    double angle, travel, spin;
    int32_t scrollX, scrollY;
  };
  // From angle 0.02, travel 0, spin 0 and no scrolling. Effect 1 travels back by
  // (sin 0.22 + 0.6) x 4 = 3.273 and comes round to 1020.73; effect 4 travels forward.
  const Case cases[] = {
      {0, 0.12, 0.0, 0.0, 3, 0},
      {1, 0.22, 1024 - (std::sin(0.22) + 0.6) * 4, 0.0, 0, 1020},
      {2, 0.04, 0.0, 0.0, 2, 0},
      {3, 0.22, 0.0, 0.01, 3, 1},
      {4, 0.22, (std::sin(0.22) + 0.6) * 4, 0.0, 0, 3},
  };
  for (const Case& c : cases) {
    auto state = std::make_unique<State>();
    start(*state);
    applyEffect(*state, c.effect);
    EXPECT_DOUBLE_EQ(state->angle, c.angle) << "effect " << c.effect;
    EXPECT_DOUBLE_EQ(state->travel, c.travel) << "effect " << c.effect;
    EXPECT_DOUBLE_EQ(state->spin, c.spin) << "effect " << c.effect;
    EXPECT_EQ(state->scrollX, c.scrollX) << "effect " << c.effect;
    EXPECT_EQ(state->scrollY, c.scrollY) << "effect " << c.effect;
  }
  // Scroll positions stay within the texture however long an effect runs.
  auto state = std::make_unique<State>();
  start(*state);
  for (int frame = 0; frame < 100; ++frame) applyEffect(*state, 3);
  EXPECT_EQ(state->scrollX, 300 % 256);
  EXPECT_EQ(state->scrollY, 100);
}

// Every effect draws a whole frame at odd sizes and pitches, the switch from one effect to the
// next included (the counter is set just before each switch).
TEST(MirrowenEffects, EveryEffectAndSwitchDrawsInsideThePicture) {
  auto state = std::make_unique<State>();
  start(*state);
  const FrameData loud = testing_support::sineFrame(0, 3, 127, 255);
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 5}, {7, 3}, {33, 20}};
  for (const uint32_t before : {0u, 497u, 997u, 1497u, 1997u, 2497u}) {
    state->frameCounter = before;
    for (int frame = 0; frame < 4; ++frame) {
      const auto& [w, h] = sizes[frame];
      testing_support::Picture picture(w, h, w + 3);
      renderFrame(*state, picture.pixels(), w, h, w + 3, loud);
      ASSERT_TRUE(picture.outsideUntouched()) << w << "x" << h << " frame " << state->frameCounter;
    }
  }
}

}  // namespace
}  // namespace mirrowen
