/*
 * Checks the frame-by-frame state of the charges on a State built in memory, without the plugin
 * library and without painting. Elapsed time comes first, the channel levels use it, and the
 * charges then move and change strength, so tests that run whole frames go through step to keep
 * that order. Charges 0..5 answer to channel 0 and sit around the left centre, 6..11 to channel 1
 * and the right one. Time is simulated through the frames' milliseconds, so results do not depend
 * on how fast the tests run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "state.h"
#include "platform/runtime_random.h"
#include "plugin_harness.h"

namespace {

using ostrevan::State;
using testing_support::silentFrame;
using testing_support::sineFrame;

// Runs the per-frame bookkeeping the way render does, without painting.
void step(State& state, const FrameData& frame, int width, int height) {
  // The time has to be measured first: a falling level drops by an amount that depends on the
  // frame's length.
  ostrevan::measureFrameTime(state, frame.milliseconds);
  ostrevan::updateLevels(state, frame);
  ostrevan::moveCharges(state, frame, width, height);
}

TEST(OstrevanCharges, ColoursAndOscillatorDrawOrder) {
  platform::srand(4242);
  State state;
  ostrevan::initialiseCharges(state);

  // Seeding again with the same number replays the sequence initialiseCharges consumed. The
  // comparison holds only if initialisation takes no other draws before or between these.
  platform::srand(4242);
  const float scale = 0.000123517792f;
  for (int i = 0; i < ostrevan::ChargeCount; ++i) {
    const ostrevan::Charge& charge = state.charges[i];
    EXPECT_EQ(charge.strength, 1200);
    // The strong weight rotates with the index: charge 0 is blue, 1 green, 2 red, then it repeats,
    // giving four charges of each colour.
    const int strong[3] = {i % 3 == 2 ? 510 : 32, i % 3 == 1 ? 510 : 32, i % 3 == 0 ? 510 : 32};
    EXPECT_EQ(charge.redWeight, strong[0]) << "charge " << i;
    EXPECT_EQ(charge.greenWeight, strong[1]) << "charge " << i;
    EXPECT_EQ(charge.blueWeight, strong[2]) << "charge " << i;
    const ostrevan::ChargeOscillators& o = state.oscillators[i];
    for (int k = 0; k < ostrevan::OscillatorTerms; ++k) {
      // Four draws per term: x phase, y phase, x frequency, y frequency.
      EXPECT_EQ(o.xPhase[k], static_cast<float>(platform::rand()) * scale) << i << "/" << k;
      // Each expectation takes exactly one draw, so these lines cannot be reordered or skipped
      // without shifting every later value.
      EXPECT_EQ(o.yPhase[k], static_cast<float>(platform::rand()) * scale) << i << "/" << k;
      EXPECT_EQ(o.xFrequency[k], static_cast<float>(platform::rand()) * scale) << i << "/" << k;
      EXPECT_EQ(o.yFrequency[k], static_cast<float>(platform::rand()) * scale) << i << "/" << k;
    }
  }
}

TEST(OstrevanCharges, FrameTimeRestartsWhenTheClockGoesBackAndIsCappedAtOneSecond) {
  struct Case {
    uint32_t last, now;
    float seconds;
  };
  // A clock that steps back from 5000 to 200 counts as 200 ms since zero, where an unsigned
  // difference would wrap to a huge value and hit the cap. The last case lies above the signed
  // 32-bit range.
  const Case cases[] = {
      {1000, 1033, 0.033f}, {1000, 1000, 0.0f}, {5000, 200, 0.2f},  // backwards: from 0
      {100, 2100, 1.0f},    {0, 999, 0.999f},   {4000000000u, 4000000250u, 0.25f},
  };
  for (const Case& c : cases) {
    State state;
    state.lastMilliseconds = c.last;
    ostrevan::measureFrameTime(state, c.now);
    EXPECT_FLOAT_EQ(state.frameSeconds, c.seconds) << c.last << " -> " << c.now;
    EXPECT_EQ(state.lastMilliseconds, c.now);
  }
}

TEST(OstrevanCharges, LevelJumpsUpToThePeakAndFollowsItDown) {
  FrameData frame = silentFrame(100);
  frame.waveform[0][10] = -100;  // the larger magnitude wins over the maximum
  frame.waveform[0][20] = 50;
  frame.waveform[1][30] = -128;  // full scale
  State state;
  // Both levels start below their new peaks, so this frame tests the rise, which is immediate and
  // not smoothed.
  state.levelLeft = 0.5f;
  state.levelRight = 0.2f;
  state.lastMilliseconds = 0;
  ostrevan::measureFrameTime(state, 100);
  ostrevan::updateLevels(state, frame);
  EXPECT_FLOAT_EQ(state.levelLeft, 100.0f / 128.0f);
  EXPECT_FLOAT_EQ(state.levelRight, 1.0f);

  // Silence for 0.1 s: the level moves 3 x 0.1 of the way down.
  ostrevan::measureFrameTime(state, 200);
  ostrevan::updateLevels(state, silentFrame(200));
  EXPECT_FLOAT_EQ(state.levelLeft, 100.0f / 128.0f * 0.7f);
  EXPECT_FLOAT_EQ(state.levelRight, 0.7f);
}

TEST(OstrevanCharges, EachChargeFollowsItsOwnSpectrumBand) {
  struct Case {
    int channel, firstBin, lastBin;
    int loudCharge;  // -1: no charge listens to these bins
  };
  // A band is 42 bins wide and a channel has six of them, so bins 0..251 are used and 252..255 are
  // left over. A single loud bin, such as 41 or 42, must act like a full band, which also pins
  // down the band edges.
  const Case cases[] = {{0, 0, 41, 0},   {0, 41, 41, 0},   {0, 42, 42, 1},  {0, 210, 251, 5},
                        {0, 252, 255, -1}, {1, 0, 0, 6}, {1, 84, 125, 8}, {1, 251, 251, 11}};
  for (const Case& c : cases) {
    State state;
    ostrevan::initialiseCharges(state);
    FrameData frame = silentFrame(33);
    for (int bin = c.firstBin; bin <= c.lastBin; ++bin) frame.spectrum[c.channel][bin] = 255;
    step(state, frame, 160, 100);
    for (int i = 0; i < ostrevan::ChargeCount; ++i) {
      // From 1200 toward 0.7 x 100 (silent band) or 654.9 (band at 255) at 3 x 0.033 per frame.
      const int expected = i == c.loudCharge ? 1146 : 1088;
      EXPECT_EQ(state.charges[i].strength, expected)
          << "channel " << c.channel << " bins " << c.firstBin << ".." << c.lastBin << ", charge " << i;
    }
  }
}

TEST(OstrevanCharges, SilenceSettlesChargesAtTheirCentres) {
  // Odd width: the right centre is width - width / 4 = 76, not 3 x 101 / 4 = 75.
  const int width = 101, height = 80;
  State state;
  ostrevan::initialiseCharges(state);
  uint32_t now = 0;
  for (int frame = 0; frame < 30; ++frame) step(state, sineFrame(now += 33, 3.0, 120, 200), width, height);
  bool moved = false;
  for (const ostrevan::Charge& charge : state.charges)
    moved = moved || charge.y != height / 2;
  EXPECT_TRUE(moved) << "loud sound swings the charges";

  // The clock runs on from the loud part. Each silent frame keeps 0.901 of a level, so 500 frames
  // leave practically nothing of it.
  for (int frame = 0; frame < 500; ++frame) step(state, silentFrame(now += 33), width, height);
  EXPECT_LT(state.levelLeft, 1e-6f);
  EXPECT_LT(state.levelRight, 1e-6f);
  for (int i = 0; i < ostrevan::ChargeCount; ++i) {
    const ostrevan::Charge& charge = state.charges[i];
    EXPECT_EQ(charge.x, i < 6 ? 25 : 76) << "charge " << i;
    EXPECT_EQ(charge.y, 40) << "charge " << i;
    EXPECT_NEAR(charge.strength, 0.7 * height, 2.0) << "charge " << i;
  }
}

// Only the waveform is loud here and the spectrum stays silent, so any swing must come from the
// channel's own level.
TEST(OstrevanCharges, OnlyTheLoudChannelsChargesSwing) {
  struct Case {
    int leftAmplitude, rightAmplitude;
  };
  for (const Case c : {Case{120, 0}, Case{0, 120}}) {
    State state;
    ostrevan::initialiseCharges(state);
    uint32_t now = 0;
    for (int n = 0; n < 20; ++n) {
      FrameData frame = silentFrame(now += 33);
      for (int i = 0; i < WaveformSamples; ++i) {
        const double wave = std::sin(i * 0.1);
        frame.waveform[0][i] = static_cast<int8_t>(c.leftAmplitude * wave);
        frame.waveform[1][i] = static_cast<int8_t>(c.rightAmplitude * wave);
      }
      step(state, frame, 400, 300);
    }
    int leftAway = 0, rightAway = 0;
    for (int i = 0; i < ostrevan::ChargeCount; ++i) {
      const ostrevan::Charge& charge = state.charges[i];
      const bool away = charge.x != (i < 6 ? 100 : 300) || charge.y != 150;
      (i < 6 ? leftAway : rightAway) += away;
    }
    // Comparing the two conditions tests both directions: a loud channel must move at least one of
    // its charges, and a silent one must leave all six exactly on their centre.
    EXPECT_EQ(leftAway > 0, c.leftAmplitude > 0) << leftAway << " left charges off centre";
    EXPECT_EQ(rightAway > 0, c.rightAmplitude > 0) << rightAway << " right charges off centre";
  }
}

}  // namespace
