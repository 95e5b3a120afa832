#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "state.h"

namespace {

using testing_support::silentFrame;

// A frame whose 512 spectrum bytes sum to `energy` (0 .. 512 x 255), spread evenly.
FrameData energyFrame(uint32_t milliseconds, int32_t energy) {
  FrameData frame = silentFrame(milliseconds);
  auto* bytes = &frame.spectrum[0][0];
  for (int i = 0; i < 2 * SpectrumBins; ++i) bytes[i] = static_cast<uint8_t>(energy / 512 + (i < energy % 512 ? 1 : 0));
  return frame;
}

TEST(DrossilTempoTracker, RecordsTimesAndEnergiesNewestFirst) {
  drossil::TempoTracker tracker;
  drossil::recordFrame(tracker, energyFrame(40, 512 * 255));
  drossil::recordFrame(tracker, energyFrame(73, 1000));
  EXPECT_EQ(tracker.times[0], 73);
  EXPECT_EQ(tracker.energies[0], 1000);
  EXPECT_EQ(tracker.times[1], 40);
  EXPECT_EQ(tracker.energies[1], 130560);
  EXPECT_EQ(tracker.times[2], 0);
  for (int i = 0; i < drossil::TempoTracker::Length; ++i) drossil::recordFrame(tracker, energyFrame(100 + i, 7));
  EXPECT_EQ(tracker.times[drossil::TempoTracker::Length - 1], 100);  // the oldest dropped out
}

TEST(DrossilTempoTracker, SilenceKeepsTheOneSecondDefault) {
  drossil::TempoTracker tracker;
  for (int i = 0; i < 200; ++i) drossil::recordFrame(tracker, silentFrame(i * 33));
  const drossil::Tempo tempo = drossil::findTempo(tracker);
  EXPECT_EQ(tempo.period, 1000);
  EXPECT_EQ(tempo.phase, 0);
  EXPECT_FLOAT_EQ(drossil::beatEnvelope(tempo), 0.92f);  // 80 ms after the predicted beat
}

TEST(DrossilTempoTracker, AFirstLoudFrameTakesTheShortestPeriod) {
  // Only offset 0 finds a frame (the others would look before time 0): every period ties and the
  // shortest stays.
  drossil::TempoTracker tracker;
  drossil::recordFrame(tracker, energyFrame(5, 9000));
  const drossil::Tempo tempo = drossil::findTempo(tracker);
  EXPECT_EQ(tempo.period, 400);
  EXPECT_EQ(tempo.phase, 0);
}

TEST(DrossilTempoTracker, LocksOntoClickTracksWithinAFewSeconds) {
  for (const int32_t period : {500, 600, 800, 400}) {
    SCOPED_TRACE(testing::Message() << "clicks every " << period << " ms");
    drossil::TempoTracker tracker;
    uint32_t noise = 99;
    int32_t nextClick = 250, lastClickFrame = -1;
    int32_t milliseconds = 0;
    for (int frame = 0; frame < 120; ++frame) {  // 4 s at 30 frames per second
      milliseconds = frame * 1000 / 30;
      int32_t energy = 3000 + static_cast<int32_t>((noise = noise * 1103515245u + 12345u) >> 22);  // + 0..1023
      if (milliseconds >= nextClick) {  // the frame that holds the click
        energy = 60000;
        lastClickFrame = milliseconds;
        nextClick += period;
      }
      drossil::recordFrame(tracker, energyFrame(static_cast<uint32_t>(milliseconds), energy));
    }
    const drossil::Tempo tempo = drossil::findTempo(tracker);
    EXPECT_EQ(tempo.period, period);
    // The phase puts the last beat on the last click's frame, to within the 10 ms offset step
    // and half a frame.
    EXPECT_NEAR(milliseconds - tempo.phase, lastClickFrame, 20);
  }
}

TEST(DrossilTempoTracker, EnvelopeFallsFromTheBeatAndStaysAboveThreeTenths) {
  struct Case {
    int32_t period, phase;
    float envelope;
  };
  const Case cases[] = {{1000, 0, 0.92f}, {500, 420, 1.0f}, {400, 0, 0.8f}, {500, 170, 0.5f}, {500, 400, 0.3f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(drossil::beatEnvelope({c.period, c.phase}), c.envelope) << c.period << " " << c.phase;
}

TEST(DrossilTempoTracker, TimeGoingBackwardsOrFarAheadStillGivesATempo) {
  drossil::TempoTracker tracker;
  for (int i = 0; i < 100; ++i) drossil::recordFrame(tracker, energyFrame(5000 + i * 33, 5000 + 100 * (i % 7)));
  drossil::recordFrame(tracker, energyFrame(12, 60000));
  drossil::Tempo tempo = drossil::findTempo(tracker);
  EXPECT_GE(tempo.period, 400);
  EXPECT_LE(tempo.period, 1000);
  drossil::recordFrame(tracker, energyFrame(4'294'967'000u, 60000));  // beyond 2^31 ms
  tempo = drossil::findTempo(tracker);
  EXPECT_GE(tempo.period, 400);
  EXPECT_LE(tempo.period, 1000);
  EXPECT_GE(tempo.phase, 0);
  EXPECT_LT(tempo.phase, tempo.period);
}

}  // namespace
