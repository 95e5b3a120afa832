/*
 * Checks how dots are faded, added and paid for out of the bass energy. The first tests call
 * fadeDots and addDot on a started state and compare single texels with hand-worked colours. The
 * later ones go through paintDots, where fade, energy and random draws meet, and judge it by the
 * energy left, the generator's position and the number of lit texels.
 */
#include <gtest/gtest.h>

#include <memory>

#include "plugin_harness.h"
#include "state.h"

namespace mirrowen {
namespace {

int cell(int row, int column) { return row * 256 + column; }

struct Fixture {
  std::unique_ptr<State> state = std::make_unique<State>();
  // The pointers in State are null until start runs, so it has to come before any use of the dots
  // or the root table.
  Fixture() { start(*state); }
  Texture& dots() { return state->textures->dots; }
};

TEST(MirrowenDots, FadeLowersEachColourByteByThreeAndKeepsTheTopByte) {
  Fixture f;
  // Red 2 stops at 0 instead of borrowing from the top byte; 200 becomes 197 (C5) and 100 becomes
  // 97 (61).
  f.dots()[0] = 0xAB02C864;  // top 0xAB, red 2, green 200, blue 100
  f.dots()[1] = 0x00030303;
  fadeDots(f.dots());
  EXPECT_EQ(f.dots()[0], 0xAB00C561u);
  EXPECT_EQ(f.dots()[1], 0u);
}

TEST(MirrowenDots, ADotIsAConeThatWrapsAndSaturates) {
  Fixture f;
  const RootTable& root = f.state->tables->root;
  // Radius 5 about column 1, row 1, colour red 250, green 100, blue 0.
  addDot(f.dots(), root, 1, 1, 5, 0xFA6400);
  EXPECT_EQ(f.dots()[cell(1, 1)], 0xFA6400u);                   // e = 0: the whole colour
  EXPECT_EQ(f.dots()[cell(1, 3)], 0x963C00u);                   // e = 2: 250 - 100, 100 - 40
  EXPECT_EQ(f.dots()[cell(255, 255)], 0x963C00u);               // e = isqrt(8) = 2, wrapped
  EXPECT_EQ(f.dots()[cell(1, 252)], 0x000000u);                 // e = 5: nothing left to add
  EXPECT_EQ(f.dots()[cell(1, 6)], 0x000000u) << "columns stop at x + r - 1";
  EXPECT_EQ(f.dots()[cell(5, 5)], 0x000000u) << "e = isqrt(32) = 5";
  EXPECT_EQ(f.dots()[cell(4, 4)], 0x321400u);                   // e = isqrt(18) = 4: 250 - 200, 100 - 80
  // Green reaches 200 (C8); red would be 500 and is cut to 255 without carrying into the next
  // byte.
  addDot(f.dots(), root, 1, 1, 5, 0xFA6400);
  EXPECT_EQ(f.dots()[cell(1, 1)], 0xFFC800u) << "added, limited to 255";
}

TEST(MirrowenDots, FirstFrameSpendsTheStartingEnergy) {
  struct Case {
    int32_t dotDiv;
    int dots;
    int32_t energyLeft;
  };
  // 5000 while above DotDiv: 49 dots for 100, 4 for 1000, 33 for the 150 before any settings.
  const Case cases[] = {{100, 49, 100}, {1000, 4, 1000}, {150, 33, 50}, {7, 714, 2}};
  for (const Case& c : cases) {
    Fixture f;
    f.state->settings.dotDiv = c.dotDiv;
    paintDots(*f.state, testing_support::silentFrame());
    EXPECT_EQ(f.state->energy, c.energyLeft) << "DotDiv " << c.dotDiv;
    MersenneTwister fresh;
    // The draws are counted indirectly: an unseeded generator advanced by four per dot, 196 for 49
    // dots, must give the same next number.
    for (int draw = 0; draw < 4 * c.dots; ++draw) fresh.next();
    EXPECT_EQ(f.state->random.next(), fresh.next()) << "four draws per dot, DotDiv " << c.dotDiv;
  }
}

TEST(MirrowenDots, WithDotDiv1000SilenceFadesToBlackIn85Frames) {
  Fixture f;
  // Four dots bring the energy from 5000 to 1000, which is not above DotDiv, so silent frames add
  // no dots and the fade works alone: 84 x 3 = 252 leaves 3 of a full byte, and the 85th fade
  // clears it.
  f.state->settings.dotDiv = 1000;
  const FrameData silence = testing_support::silentFrame();
  const auto lit = [&f] {
    int count = 0;
    for (const uint32_t texel : f.dots()) count += (texel & 0xFFFFFF) != 0;
    return count;
  };
  paintDots(*f.state, silence);
  EXPECT_GT(lit(), 0);
  for (int frame = 0; frame < 84; ++frame) paintDots(*f.state, silence);
  EXPECT_GT(lit(), 0) << "a byte of 255 still shows after 84 fades";
  paintDots(*f.state, silence);
  EXPECT_EQ(lit(), 0);
  // The bass brings new dots: 1000 left over and 4 x 255 make 2020, two dots' worth.
  FrameData bass = silence;
  bass.spectrum[0][0] = bass.spectrum[0][1] = bass.spectrum[1][0] = bass.spectrum[1][1] = 255;
  paintDots(*f.state, bass);
  EXPECT_GT(lit(), 0);
  EXPECT_EQ(f.state->energy, 20);
}

}  // namespace
}  // namespace mirrowen
