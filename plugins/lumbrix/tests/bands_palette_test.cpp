/*
 * Checks band peaks and ratios, the colour phase step and the palette against numbers worked out
 * by hand. The first band test runs one State through four updates, so each expected peak and
 * ratio builds on the update before it. The phase and palette tests need no State: they fill in a
 * Parameters and call the function directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "plugin_harness.h"
#include "state.h"

namespace lumbrix {
namespace {

TEST(LumbrixBands, PeaksHoldTheLoudestSumAndRatiosSinkByATenth) {
  auto state = std::make_unique<State>();
  // Band 0 (bins 0..7): 16 bytes of 10 -> 160. Band 1 stays silent.
  const FrameData loud = testing_support::spectrumBandFrame(0, 0, 7, 10);
  const FrameData silent = testing_support::silentFrame();
  const float* ratio = state->parameters.p.data();

  updateBands(*state, loud);
  EXPECT_FLOAT_EQ(state->peak[0], 160.0f);
  EXPECT_FLOAT_EQ(ratio[0], 1.0f);
  // In silence the starting peak of 1 sinks by a hundredth, and 0 / 0.99 does not beat 1 x 0.9.
  EXPECT_FLOAT_EQ(state->peak[1], 0.99f);
  EXPECT_FLOAT_EQ(ratio[1], 0.9f);

  updateBands(*state, silent);
  EXPECT_FLOAT_EQ(state->peak[0], 158.4f);
  EXPECT_FLOAT_EQ(ratio[0], 0.9f);

  // 128 / (158.4 x 0.99) = 0.8162 beats 0.9 x 0.9 and becomes the ratio; then
  // 80 / 155.248 = 0.515 does not beat 0.8162 x 0.9, so the ratio sinks.
  updateBands(*state, testing_support::spectrumBandFrame(0, 0, 7, 8));
  EXPECT_FLOAT_EQ(ratio[0], 128.0f / 156.816f);
  updateBands(*state, testing_support::spectrumBandFrame(0, 0, 7, 5));
  EXPECT_FLOAT_EQ(ratio[0], 0.9f * 128.0f / 156.816f);
  EXPECT_FLOAT_EQ(state->peak[0], 155.24783f);
}

TEST(LumbrixBands, APeakDecayedToZeroLeavesTheRatioAlone) {
  auto state = std::make_unique<State>();
  state->peak.fill(0.0f);
  state->parameters.p[2] = 0.5f;
  // A silent sum over a zero peak would give 0 / 0, a NaN; the ratio must only sink, 0.5 x 0.9 =
  // 0.45.
  updateBands(*state, testing_support::silentFrame());
  EXPECT_FLOAT_EQ(state->parameters.p[2], 0.45f);
  for (int band = 0; band < Bands; ++band) EXPECT_FALSE(std::isnan(state->parameters.p[band]));
}

TEST(LumbrixBands, ColourPhasesTurnWithBandsFiveToSeven) {
  Parameters parameters;
  parameters.p[5] = 0.5f;
  parameters.p[6] = 0.0f;
  parameters.p[7] = 1.0f;
  parameters.p[8] = 3.0f;
  // Each phase gains a tenth of its band's ratio: 3.0 + 0.1 x 0.5 = 3.05.
  advanceColourPhases(parameters);
  EXPECT_FLOAT_EQ(parameters.p[8], 3.05f);
  EXPECT_FLOAT_EQ(parameters.p[9], 0.0f);
  EXPECT_FLOAT_EQ(parameters.p[10], 0.1f);
}

TEST(LumbrixPalette, EntriesWorkedOutByHand) {
  Parameters parameters;
  auto& p = parameters.p;
  p[0] = 0.25f;  // red lift
  p[3] = 0.5f;   // green lift
  p[7] = 1.0f;   // blue lift
  p[6] = 0.5f;   // h = 2
  p[8] = 0.3f;
  p[9] = -1.0f;
  p[10] = 2.5f;
  auto palette = std::make_unique<Palette>();
  buildPalette(parameters, *palette);
  struct Case {
    int entry;
    uint32_t colour;
  };
  // Worked out in double precision from the channel formula; 300 and 700 saturate.
  const Case cases[] = {{0, 0x000000}, {1, 0x000001}, {2, 0x000002}, {100, 0x3A167C},
                        {300, 0xFFFF87}, {511, 0x467FFF}, {700, 0xFFFFFF}, {1023, 0xA7C9FF},
                        {1024, 0xA7C9FF}, {2047, 0xA7C9FF}};
  // Red of entry 100: cos(1.25 + 0.3) = 0.0208, so 100 x 2 x (25 - 2.65 + 127.5) / 512 = 58.5, cut
  // to 58 = 0x3A.
  for (const Case& c : cases)
    EXPECT_EQ((*palette)[c.entry], c.colour) << "entry " << c.entry << ": 0x" << std::hex << (*palette)[c.entry];
}

}  // namespace
}  // namespace lumbrix
