#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime_random.h"
#include "plugin_harness.h"
#include "state.h"

namespace zandor {
namespace {

TEST(ZandorFlash, SpeedAQuarterShowsEachFrameForFourFrames) {
  Flash flash{true, -1.0, 0.25, 2, 0};
  const FrameData silence = testing_support::silentFrame();
  std::vector<int32_t> expected(7, PulseFrames + 0);  // from -1.0: F0 for seven frames
  for (int f = 1; f < FlashFrames; ++f) expected.insert(expected.end(), 4, PulseFrames + f);
  for (int f = 0; f < FlashFrames; ++f) expected.insert(expected.end(), 4, PulseFrames + f);  // second run
  expected.push_back(0);  // over: back to P0
  std::vector<int32_t> shown;
  for (size_t frame = 0; frame < expected.size(); ++frame) {
    advanceFlash(flash);
    shown.push_back(centralPictureIndex(flash, silence));
  }
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(flash.active);
  EXPECT_EQ(flash.runsDone, 0);
  EXPECT_EQ(flash.runsWanted, 0);
}

TEST(ZandorFlash, StartsOnAQuarterOfTheMarksAndNotDuringAFlash) {
  platform::srand(1);  // 41: randInt(0, 3) = 0; then 18467 -> 6 runs; 6334 -> speed
  Flash flash;
  maybeStartFlash(flash);
  EXPECT_TRUE(flash.active);
  EXPECT_EQ(flash.position, -1.0);
  EXPECT_EQ(flash.runsWanted, 6);
  EXPECT_DOUBLE_EQ(flash.speed, 0.2 + 6334 * 0.3 * 3.051850947599719e-05);
  maybeStartFlash(flash);  // running: nothing drawn from the generator
  EXPECT_EQ(platform::rand(), 26500);

  platform::srand(5000);  // first value 16366: randInt(0, 3) = 1, no flash
  Flash quiet;
  maybeStartFlash(quiet);
  EXPECT_FALSE(quiet.active);
}

// trunc(5 L), L = bass / 3968 over bins 0..63 of both channels; past F7 it stays at F7.
TEST(ZandorFlash, BassPicksTheCentralPictureAndStopsAtTheTablesEnd) {
  struct Case {
    int bassSum;
    int32_t index;
  };
  const Case cases[] = {{0, 0},        {3967, 4},     {3968, 5},  {7936, 10},
                        {10318, 12},   {11904, 12},   {32640, 12}};
  for (const Case& c : cases) {
    FrameData frame = testing_support::silentFrame();
    for (int i = 0; i < 128; ++i)
      frame.spectrum[i / 64][i % 64] = static_cast<uint8_t>(c.bassSum / 128 + (i < c.bassSum % 128));
    EXPECT_EQ(centralPictureIndex(Flash{}, frame), c.index) << "bass " << c.bassSum;
  }
  FrameData loud = testing_support::spectrumBandFrame(0, 0, 63, 255);
  EXPECT_EQ(centralPictureIndex(Flash{true, 3.9, 0.3, 1, 0}, loud), PulseFrames + 3) << "a flash wins";
}

}  // namespace
}  // namespace zandor
