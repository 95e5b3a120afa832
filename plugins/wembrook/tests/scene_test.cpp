/*
 * Runs whole frames through renderFrame and checks what they leave in the State and in the
 * picture; zoomFactor alone is called directly. Envelopes, spark budget, particle pool, canvases
 * and last frame time carry over from frame to frame, so the expected numbers hold only for the
 * exact sequence of levels and times fed before them. Pictures whose pitch exceeds their width
 * have spare columns beside the rows, which must come through unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/runtime_random.h"
#include "plugin_harness.h"
#include "state.h"

namespace {

using testing_support::Picture;
using testing_support::silentFrame;

// A State of its own for each test that renders, so that no particles, budget or canvas sizes leak
// from one test into another.
std::unique_ptr<wembrook::State> readyState() {
  auto state = std::make_unique<wembrook::State>();
  state->ready = wembrook::buildGlowSprite(state->sprite);
  // Reseeding with each new State keeps a test's random draws independent of the tests run before
  // it.
  platform::srand(1);  // as a freshly loaded library's generator
  return state;
}

// Loud bins 0 .. 81 in both channels; rising levels then a fall make a beat on the fifth frame.
FrameData level(uint32_t milliseconds, uint8_t value) {
  FrameData frame = silentFrame(milliseconds);
  for (int channel = 0; channel < AudioChannels; ++channel) std::memset(frame.spectrum[channel], value, 82);
  return frame;
}

TEST(WembrookScene, OneBeatLaunchesTenSparksAFrameLowestFreeIndicesFirst) {
  auto state = readyState();
  Picture picture(120, 90);
  const uint8_t levels[] = {0, 10, 100, 255};
  uint32_t milliseconds = 0;
  for (uint8_t value : levels) {
    FrameData frame = level(milliseconds += 33, value);
    ASSERT_TRUE(wembrook::renderFrame(*state, picture.pixels(), 120, 90, 120, frame));
    // Checked after every rising frame, so the budget found below can only come from the fall.
    ASSERT_EQ(state->sparkBudget, 0);
  }
  FrameData fall = level(milliseconds += 33, 100);
  ASSERT_TRUE(wembrook::renderFrame(*state, picture.pixels(), 120, 90, 120, fall));
  EXPECT_EQ(state->sparkBudget, 764);  // + 3 x 255, - 1
  // Leaders and the first swarm particles have fallen below life 1: they go first, and keep
  // their roles without inertia.
  for (int i = 0; i < 10; ++i) {
    EXPECT_GE(state->pool[i].life, 59) << i;  // 60 .. 80, less the steering of this frame
    EXPECT_EQ(state->pool[i].inertia, 0) << i;
  }
  // The particle just past the ten is still waiting with its inertia, so exactly ten were
  // launched.
  EXPECT_LT(state->pool[10].life, 1);
  EXPECT_EQ(state->pool[10].inertia, 1);

  // The level stays at 100, so there is no second beat: the budget only pays for one more launch.
  // Particles 0 .. 9 are alive now and are passed over, which makes 10 .. 19 the lowest free ones.
  FrameData next = level(milliseconds += 33, 100);
  ASSERT_TRUE(wembrook::renderFrame(*state, picture.pixels(), 120, 90, 120, next));
  EXPECT_EQ(state->sparkBudget, 763);
  for (int i = 10; i < 20; ++i) EXPECT_GE(state->pool[i].life, 59) << i;
  EXPECT_LT(state->pool[20].life, 1);
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(WembrookScene, SilenceSitsStillWithoutSparks) {
  auto state = readyState();
  Picture picture(64, 48, 70);
  for (int frame = 1; frame <= 40; ++frame) {
    FrameData silent = silentFrame(frame * 33);
    ASSERT_TRUE(wembrook::renderFrame(*state, picture.pixels(), 64, 48, 70, silent));
    if (frame == 1) {
      // The first frame after load draws new colour rates even without a beat.
      EXPECT_EQ(state->cycleCounter, 1);
      EXPECT_NE(state->hueRate, 0.001f);
      EXPECT_LE(std::abs(state->hueRate), 0.01f);
    }
  }
  EXPECT_EQ(state->envelopeLeft, 1);
  EXPECT_EQ(state->envelopeRight, 1);
  EXPECT_EQ(state->sparkBudget, 0);
  for (int i = wembrook::TrailEnd; i < wembrook::SparkEnd; ++i) ASSERT_LE(state->pool[i].life, 0) << i;
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(WembrookScene, ZoomFactorsFollowTheLowBand) {
  struct Case {
    float band, zoom;
  };
  // The values fit 0.89 - band x 0.00296875, held within 0.76 .. 0.93: 20 gives 0.89 - 0.059375 =
  // 0.830625, while -100 would give about 1.19 and is held at 0.93.
  const Case cases[] = {{0, 0.89f}, {20, 0.830625f}, {256, 0.76f}, {-100, 0.93f}, {500, 0.76f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(wembrook::zoomFactor(c.band), c.zoom) << c.band;
}

TEST(WembrookScene, TimeScaleFromTheFrameStepAtMostThree) {
  auto state = readyState();
  Picture picture(40, 40);
  struct Step {
    uint32_t milliseconds;
    float timeScale;
  };
  // From 0 at load; 33 ms is 0.825; 120 ms or more, or going back, is 3.
  const Step steps[] = {{5000, 3.0f}, {5033, 0.825f}, {5153, 3.0f}, {5233, 2.0f}, {5000, 3.0f}, {5010, 0.25f}};
  // Each step is measured from the row before, so the rows can't be reordered: 5233 - 5153 = 80
  // ms, and 80 / 40 = 2.
  for (const Step& s : steps) {
    FrameData frame = silentFrame(s.milliseconds);
    wembrook::renderFrame(*state, picture.pixels(), 40, 40, 40, frame);
    EXPECT_FLOAT_EQ(state->timeScale, s.timeScale) << s.milliseconds;
  }
}

TEST(WembrookScene, SmallFramesAreSkippedAndNewSizesGetNewCanvases) {
  auto state = readyState();
  struct Size {
    int width, height, pitch;
    bool drawn;
  };
  // A side of 19 is skipped whichever side it is, and 20 is the first size drawn. The last row
  // returns to a smaller size after 333 x 200.
  const Size sizes[] = {{100, 60, 100, true}, {19, 300, 19, false}, {300, 19, 301, false},
                        {20, 20, 23, true},   {333, 200, 340, true}, {100, 60, 100, true}};
  uint32_t milliseconds = 0;
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    const int lastWidth = state->lastWidth;
    Picture picture(s.width, s.height, s.pitch, 0x00FFFFFF);
    for (int i = 0; i < 6; ++i) {
      FrameData frame = level(milliseconds += 33, static_cast<uint8_t>(i % 3 ? 40 * i : 255));
      ASSERT_TRUE(wembrook::renderFrame(*state, picture.pixels(), s.width, s.height, s.pitch, frame));
    }
    EXPECT_TRUE(picture.outsideUntouched());
    if (s.drawn) {
      EXPECT_EQ(state->lastWidth, s.width);
      EXPECT_EQ(state->canvases[0].width(), s.width);
      EXPECT_EQ(state->canvases[1].height(), s.height);
      // PresentCanvas leaves at most 127 + 127 = 254 in a byte, so a blended pixel can't still
      // hold 255 in its colours.
      EXPECT_NE(picture.at(0, 0), 0x00FFFFFFu);  // half the old picture at least
    } else {
      EXPECT_EQ(state->lastWidth, lastWidth);  // the canvases keep their size
      EXPECT_EQ(picture.visible(), std::vector<uint32_t>(static_cast<size_t>(s.width) * s.height, 0x00FFFFFFu));
    }
  }
}

}  // namespace
