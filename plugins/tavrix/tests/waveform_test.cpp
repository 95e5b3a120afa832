/*
 * Checks how waveform scripts turn into lines and dots in the intensity picture. The fixture owns
 * a 40 by 20 picture, compiles scripts from text and sets them up before they are drawn; tests
 * then look at single pixels or count the lit ones. The capture and morph tests skip the scripts
 * and record paths by hand, then mix two recordings. The last test drives the scheduler by moving
 * state.now from one phase to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "layers/waveform.h"
#include "script/runtime.h"
#include "tavrix_test_support.h"

namespace tavrix {
namespace {

using testing_support::compiled;

class TavrixWaveform : public ::testing::Test {
 protected:
  TavrixWaveform() {
    testing_support::useTestClocks(state);
    state.frame.width = Width;
    state.frame.height = Height;
    state.pictures.allocate(Width, Height);
  }
  // The script is kept by state.scripts, so the reference outlives this call. The set-up has to
  // run before DrawWaveform, as the limits on paths and steps are already in place after it.
  Script& script(const std::string& text) {
    Script& s = compiled(state.scripts, text);
    SetUpWaveformScript(s);
    return s;
  }
  uint8_t at(int x, int y) { return state.pictures.current()[y * Width + x]; }
  int lit() {
    const uint8_t* p = state.pictures.current();
    return static_cast<int>(std::count_if(p, p + Width * Height, [](uint8_t v) { return v != 0; }));
  }
  // Drawing adds to what is already there, so a test that counts pixels of a second script clears
  // the picture in between.
  void clear() { std::fill_n(state.pictures.current(), Width * Height, 0); }

  static constexpr int Width = 40, Height = 20;
  State state;
};

TEST_F(TavrixWaveform, PathsAndStepsAreLimited) {
  const struct {
    // Paths end up between 1 and 15 and steps between 2 and 512, with fractions dropped. Zero
    // steps means the default of 256, while 1 and -1 are raised to 2.
    const char* init;
    int32_t paths, steps;
  } cases[] = {{"", 1, 256},                            {"(set $paths 0) (set $steps 0)", 1, 256},
               {"(set $paths 99) (set $steps 1)", 15, 2}, {"(set $paths 3.9) (set $steps 1000)", 3, 512},
               {"(set $paths -4) (set $steps -1)", 1, 2}};
  for (const auto& c : cases) {
    Script& s = script(std::string("(declare init ") + c.init + ")");
    EXPECT_EQ(s.waveform.paths, c.paths) << c.init;
    EXPECT_EQ(s.waveform.steps, c.steps) << c.init;
  }
}

TEST_F(TavrixWaveform, TwoStepsSampleThePositions0And256) {
  // $step is the index divided by the count, here 0 and 0.5, and never reaches 1. Times 2 it gives
  // the array indices 0 and 1, and the samples come from 0 and 0.5 of 512 positions, divided by
  // 128.
  Script& s = script("(declare init (set $steps 2)) (declare waveform (set [$left (* $step 2)] $left) (set [$right (* $step 2)] $right))");
  state.audio.waveform[0][0] = 10;
  state.audio.waveform[0][256] = 64;
  state.audio.waveform[1][256] = -128;
  DrawWaveform(state, s, nullptr);
  quarbel::ScriptArray* left = quarbel::FindArray(*s.context, "left");
  quarbel::ScriptArray* right = quarbel::FindArray(*s.context, "right");
  EXPECT_DOUBLE_EQ(*left->element(0), 10 / 128.0);
  EXPECT_DOUBLE_EQ(*left->element(1), 0.5);
  EXPECT_DOUBLE_EQ(*right->element(1), -1.0);
}

TEST_F(TavrixWaveform, AStillPointDrawsNothingAsALineAndOneDotPerStepAsPoints) {
  // 0 is the middle of the picture and 1 is half its size, so 0.1 lands on x = 20 + 2 and y = 10 +
  // 1.
  Script& line = script("(declare init (set $steps 5) (set $loop0 1) (set $useBlendType 1) (set $fade0 0.9)) "
                        "(declare waveform (set $x0 0.1) (set $y0 0.1))");
  DrawWaveform(state, line, nullptr);
  EXPECT_EQ(lit(), 0);
  // The first step only sets the starting point, so five steps leave four dots. Each adds 25.5 cut
  // to 25, which makes 100.
  Script& points = script("(declare init (set $steps 5) (set $noLines0 1) (set $useBlendType 1) (set $fade0 0.9)) "
                          "(declare waveform (set $x0 0.1) (set $y0 0.1))");
  DrawWaveform(state, points, nullptr);
  EXPECT_EQ(lit(), 1);
  EXPECT_EQ(at(22, 11), 4 * 25) << "four steps after the first, each adding (1 - 0.9) x 255";
}

TEST_F(TavrixWaveform, ALoopIsClosedOnlyWhenItHasLines) {
  // The three points fall on the pixels (10, 5), (30, 5) and (20, 15). The side from the first to
  // the last passes through (15, 10), which is the pixel tested below.
  const char* triangle = "(declare waveform (set $x0 (case (* $step 3) 0 -0.5 1 0.5 0)) (set $y0 (case (* $step 3) 0 -0.5 1 -0.5 0.5)))";
  Script& open = script(std::string("(declare init (set $steps 3)) ") + triangle);
  DrawWaveform(state, open, nullptr);
  const int openCount = lit();
  clear();
  Script& closed = script(std::string("(declare init (set $steps 3) (set $loop0 1)) ") + triangle);
  DrawWaveform(state, closed, nullptr);
  EXPECT_GT(lit(), openCount) << "the closing line from the first point to the last";
  EXPECT_NE(at(15, 10), 0) << "on the closing line";
  clear();
  Script& dots = script(std::string("(declare init (set $steps 3) (set $loop0 1) (set $noLines0 1)) ") + triangle);
  DrawWaveform(state, dots, nullptr);
  EXPECT_EQ(lit(), 2) << "steps 1 and 2 only; no closing line";
}

TEST_F(TavrixWaveform, CapturesFillTheIndicesBetweenPoints) {
  WaveformCapture capture;
  capture.capture(3, 0, 0, 0, 0);
  // Going from index 0 to 4 fills 1 to 3 in a straight line, so each index moves x by 2, y by -1
  // and the value by 25.
  capture.capture(3, 4, 8, -4, 100);
  const auto& path = capture.paths[3];
  EXPECT_EQ(path.last, 4);
  for (int t = 0; t <= 4; ++t) {
    EXPECT_EQ(path.x[t], 2 * t) << t;
    EXPECT_EQ(path.y[t], -t) << t;
    EXPECT_EQ(path.v[t], 25 * t) << t;
  }
  // y goes from -4 to 3 over three indices. The step is cut before it is added: 7 / 3 gives 2, so
  // index 5 is -2, whereas cutting the sum of -1.67 would give -1. Index 6 adds 14 / 3 = 4 and
  // gives 0.
  capture.capture(3, 7, 8, 3, 100);
  EXPECT_EQ(path.y[5], -2) << "-4 + 7 x 1 / 3, toward zero";
  EXPECT_EQ(path.y[6], 0);
  capture.capture(3, 0, 5, 5, 5);
  EXPECT_EQ(path.last, 0) << "index 0 starts the path again";
}

// A path that runs far off to the right must not come back from the left in a morph.
TEST_F(TavrixWaveform, MorphOfAPathFarOutsideThePictureKeepsItsDirection) {
  WaveformCapture oldCapture, newCapture;
  WaveformBinding one;
  one.paths = 1;
  for (WaveformCapture* capture : {&oldCapture, &newCapture}) {
    capture->capture(0, 0, 20, 10, 200);
    capture->capture(0, 511, 40000, 10, 200);  // beyond 32767 pixels
  }
  // Coordinates are held in 16 bits. Wrapped, 40000 would be -25536 and the line would run left
  // from x = 20; held at the maximum it still runs right.
  EXPECT_EQ(oldCapture.paths[0].x[511], INT16_MAX);
  DrawMorph(state.canvas(), oldCapture, newCapture, one, one, 128, 128);
  EXPECT_NE(at(30, 10), 0) << "the line leaves to the right";
  EXPECT_EQ(at(10, 10), 0) << "and nothing returns on the left";
}

TEST_F(TavrixWaveform, MorphPairsPathsByIndexModuloEachCount) {
  WaveformCapture oldCapture, newCapture;
  WaveformBinding one, three;
  one.paths = 1;
  three.paths = 3;
  // Old: one line on row 2; new: lines on rows 6, 10 and 14, from x = 4 to x = 30.
  for (int k : {0, 511}) {
    oldCapture.capture(0, k, k ? 30 : 4, 2, 200);
    for (int p = 0; p < 3; ++p) newCapture.capture(p, k, k ? 30 : 4, 6 + 4 * p, 100);
  }
  // The single old path pairs with all three new ones, as any index modulo 1 is 0. Halfway, row 2
  // mixes with 6, 10 and 14 to give 4, 6 and 8, and the values 200 and 100 give 150.
  DrawMorph(state.canvas(), oldCapture, newCapture, one, three, 128, 128);
  for (int y = 0; y < Height; ++y) {
    const bool drawn = at(15, y) != 0;
    EXPECT_EQ(drawn, y == 4 || y == 6 || y == 8) << "row " << y;
  }
  EXPECT_EQ(at(15, 6), 150) << "the mixed value, plotted as set";
  EXPECT_EQ(at(30, 4), 0) << "the last index is not drawn";
}

TEST_F(TavrixWaveform, HalfwayThroughAFadeTheLineLiesBetweenTheTwoScripts) {
  // x runs from -0.8 to just under 0.8, so both lines cross x = 20; y = -0.5 is row 5 and 0.5 is
  // row 15.
  Script& high = compiled(state.scripts, "(declare waveform (set $x0 (- (* $step 1.6) 0.8)) (set $y0 -0.5))", "high.tws");
  Script& low = compiled(state.scripts, "(declare waveform (set $x0 (- (* $step 1.6) 0.8)) (set $y0 0.5))", "low.tws");
  // With one script in the list, the scheduler's choice is fixed.
  state.scripts.list(ScriptKind::Waveform) = {&high};
  state.now = 1000;
  StepWaveformScheduler(state);
  EXPECT_EQ(state.waveforms.waveformName, "high.tws");
  EXPECT_NE(at(20, 5), 0);
  clear();
  // Swapping the list before the phase ends makes the low script the only one the fade can go to.
  state.scripts.list(ScriptKind::Waveform) = {&low};
  state.now = state.waveforms.phaseEnd;
  StepWaveformScheduler(state);
  ASSERT_TRUE(state.waveforms.fading);
  ASSERT_EQ(state.waveforms.nextScript, &low);
  // Removes whatever the step that began the fade has drawn, so only the morph is tested.
  clear();
  const uint32_t length = state.waveforms.phaseEnd - state.waveforms.phaseStart;
  // Rounding up matters for odd lengths: of 1001 ms, 500 is just short of half and 501 just past
  // it.
  state.now = state.waveforms.phaseStart + (length + 1) / 2;  // a weight of exactly 128
  StepWaveformScheduler(state);
  EXPECT_NE(at(20, 10), 0) << "the morph runs halfway between rows 5 and 15";
  EXPECT_EQ(at(20, 5), 0);
  EXPECT_EQ(at(20, 15), 0);
  state.now = state.waveforms.phaseEnd;
  StepWaveformScheduler(state);
  EXPECT_FALSE(state.waveforms.fading);
  EXPECT_EQ(state.waveforms.waveformName, "low.tws");
}

}  // namespace
}  // namespace tavrix
