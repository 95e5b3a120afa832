// One frame: the picture carried forward by the effect, then loudness, colours, positions and
// the figures on top.
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

#include "state.h"

namespace orbelle {

// Converting a NaN or out-of-range value to int is undefined in C++, so NaN becomes 0 and anything
// beyond the range, infinities included, stops at the nearest limit. Other values round toward
// zero.
int32_t truncated(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Moves each channel t/256 of the way from a to b; any t outside 0..255, negative ones too, gives
// b unchanged. With t = 25, a channel going from 200 to 100 changes by -2500 >> 8 = -10 and
// becomes 190. As t stays below 256, a channel never leaves the span between its two ends, so it
// cannot spill into its neighbour.
uint32_t blendColour(uint32_t a, uint32_t b, int32_t t) {
  if (t > 255 || t < 0) return b;
  if (t == 0) return a;
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t from = static_cast<int32_t>((a >> shift) & 0xFF);
    const int32_t to = static_cast<int32_t>((b >> shift) & 0xFF);
    // Arithmetic shift: floor, so a falling channel rounds down.
    const int32_t channel = from + (((to - from) * t) >> 8);
    result |= static_cast<uint32_t>(channel) << shift;
  }
  return result;
}

// Automatic gain: the level uses the gain left by the previous call, and is capped at 1 before it
// enters the average, so one spike counts for no more than 1. A steady input below the cap settles
// at sqrt(input x target / 512), not at the target: input 64 with target 0.5 gives level 0.25 and
// gain 2.
void LevelTracker::update(int32_t input, float target) {
  level = static_cast<float>(input) * gain / 512;
  if (level > 1.0f) level = 1.0f;
  average = ((AveragingLength - 1) * average + level) / AveragingLength;
  gain = target / average;
}

namespace {

// Blends the three colours of a palette by a loudness and a bin tracker, keeping 25/256 of the
// old colour.
uint32_t trackedColour(const Palette& palette, const LevelTracker& loudness,
                       const LevelTracker& bins, float size, uint32_t old) {
  // A loudness level equal to size gives 128, halfway to the loud colour; twice size gives 256,
  // which blendColour turns into the loud colour itself.
  const uint32_t byLoudness =
      blendColour(palette.quiet, palette.loud, truncated(loudness.level * 128 / size));
  return blendColour(blendColour(byLoudness, palette.high, truncated(bins.level * 256)), old, 25);
}

void drawFigures(FigureEngine& e, int32_t shape, int32_t width, int32_t height, int32_t leftBin,
                 int32_t rightBin, const FrameLevels& levels) {
  const float level = levels.level;
  const float peakSum = static_cast<float>(levels.peakSum);
  const float lx = e.position[Lx], ly = e.position[Ly], rx = e.position[Rx], ry = e.position[Ry];
  if (e.stereo == 0) {
    drawFigure(e, shape, e.previousLeftBin + e.previousRightBin, leftBin + rightBin, e.maxPoints,
               width, height, {lx, ly, false, e.centreColour, e.centre.inner, level});
    return;
  }
  // Each side's share of the level: peaks 300 and 100 at level 0.5 give 0.75 and 0.25, and equal
  // peaks give both sides the level itself.
  const float leftScale = static_cast<float>(levels.leftPeak) * level * 2 / peakSum;
  const float rightScale = static_cast<float>(levels.rightPeak) * level * 2 / peakSum;
  if (e.stereo & 4) {
    drawRing(e, leftBin, lx, ly, e.centreColour, leftScale, width, height);
    drawRing(e, rightBin, rx, ry, e.centreColour, rightScale, width, height);
  }
  if (e.stereo & 1) {
    drawFigure(e, shape, e.previousLeftBin, leftBin, e.maxPoints / 2, width, height,
               {lx, ly, false, e.leftColour, e.left.inner, leftScale});
    drawFigure(e, shape, e.previousRightBin, rightBin, e.maxPoints / 2, width, height,
               {rx, ry, true, e.rightColour, e.right.inner, rightScale});
  }
  if (e.centerChannel == 1 || e.centerChannel == 2) {
    // Toward the louder side, growing with the imbalance.
    const int32_t difference = levels.rightPeak - levels.leftPeak;
    // Negative when the left is louder: peaks 300 and 100 at level 0.5 give x = -1, which
    // drawFigure limits to -0.9, and scale 1. Equal peaks shrink the figure to a point in the
    // middle.
    const float x = static_cast<float>(difference) * level * 4 / peakSum;
    const float scale = static_cast<float>(std::abs(difference)) * level * 4 / peakSum;
    drawFigure(e, shape, e.previousLeftBin + e.previousRightBin, leftBin + rightBin,
               e.maxPoints / 4, width, height, {x, 0.0f, true, e.centreColour, e.centre.inner, scale});
  }
}

}  // namespace

// The right channel comes before the left in both pairs of arguments. Trackers, colours and
// positions must be updated in this order before drawing, since the figures read the results.
void frameStep(FigureEngine& e, int32_t width, int32_t height, int32_t rightBin, int32_t leftBin,
               int32_t rightPeakValue, int32_t leftPeakValue) {
  // While a rebuild runs, the frame counter stands still and no preset switch is tried, but
  // figures are still drawn.
  if (!e.rebuildBusy()) {
    ++e.frameCounter;
    if (presetSwitch(e)) return;  // nothing is drawn on a switch frame
  }
  paletteSwitch(e);
  const int32_t shape = e.mode != 0 ? e.mode : e.autoShape;

  // A silent channel counts as 1, which keeps peakSum, a divisor further on, from being zero.
  e.leftPeak = leftPeakValue == 0 ? 1 : leftPeakValue;
  e.rightPeak = rightPeakValue == 0 ? 1 : rightPeakValue;
  e.peakSum = e.leftPeak + e.rightPeak;

  // Even trackers follow loudness and odd ones the bins, in pairs for centre, left and right. Each
  // update moves the running average, so each tracker gets one per frame.
  auto& t = e.trackers;
  t[0].update(e.peakSum, e.size);
  t[1].update(leftBin + rightBin, e.binTarget);
  e.centreColour = trackedColour(e.centre, t[0], t[1], e.size, e.centreColour);
  t[2].update(e.leftPeak, e.size);
  t[3].update(leftBin, e.binTarget);
  e.leftColour = trackedColour(e.left, t[2], t[3], e.size, e.leftColour);
  t[4].update(e.rightPeak, e.size);
  t[5].update(rightBin, e.binTarget);
  e.rightColour = trackedColour(e.right, t[4], t[5], e.size, e.rightColour);
  const float level = t[0].level;

  if (e.frameCounter % 2 == 1 && e.stereo == 3) {
    const uint32_t flicker = blendColour(
        blendColour(e.centre.loud, e.centre.quiet, truncated(level * 256)), e.centre.high,
        truncated(t[1].level * 256));
    // The result is stored, so the flicker also feeds into the next frame's centre colour as its
    // old colour.
    e.centreColour = blendColour(flicker, e.centreColour, 128);
  }

  const FrameLevels levels{level, e.leftPeak, e.rightPeak, e.peakSum};
  // The current position is passed in because motion type 5 walks on from it.
  for (int i = 0; i < PositionCount; ++i)
    e.position[i] = positionMotion(e, e.basePosition[i], e.motion[i], e.position[i], levels);

  drawFigures(e, shape, width, height, leftBin, rightBin, levels);

  // Saved only after drawing: the figures take last frame's bins as one frequency and this frame's
  // as the other.
  e.previousLeftBin = leftBin;
  e.previousRightBin = rightBin;
  // An angle of 180 turns the figures by one degree per frame.
  if (e.angle != 0) e.rotation += static_cast<float>(std::numbers::pi / e.angle);
  if (e.mode == 0 && e.modeDelay != 0 &&
      e.frameCounter % static_cast<uint32_t>(e.modeDelay) == 0) {
    e.autoShape = e.autoShape >= 4 ? 1 : e.autoShape + 1;
  }
}

void renderFrame(BufferFigureEngine& e, uint32_t* pixels, int32_t width, int32_t height,
                 int32_t pitch, const FrameData& data) {
  e.collectRebuild();
  // Both must be set before ApplyEffect and PutPixel run, as these write through them; pitch
  // counts pixels, not bytes.
  e.pixels = pixels;
  e.pitch = pitch;
  if (width == 0 || height == 0) return;  // nothing to draw, nothing to divide by
  if (width != e.width || height != e.height) {
    e.width = width;
    e.height = height;
    e.RebuildMaps();
    const size_t words = static_cast<size_t>(width) * static_cast<size_t>(height);
    try {
      // Zeroed even if the word count is unchanged (320 x 200 to 200 x 320), because ApplyEffect
      // never writes the buffer's outer frame and relies on it being 0.
      e.bufferA.assign(words, 0);
    } catch (const std::bad_alloc&) {
      e.bufferA = {};  // no buffer: no effect is applied
    }
  }
  // Runs before the figures are drawn, so this frame's figures are first moved and faded in the
  // next frame.
  e.ApplyEffect();

  // Loudest bin 1..255 of each channel; the lowest wins a tie, and silence gives bin 1.
  int32_t peaks[2] = {0, 0}, bins[2] = {1, 1};
  for (int channel = 0; channel < 2; ++channel) {
    for (int32_t bin = 1; bin < SpectrumBins; ++bin) {
      if (data.spectrum[channel][bin] > peaks[channel]) {
        peaks[channel] = data.spectrum[channel][bin];
        bins[channel] = bin;
      }
    }
  }
  frameStep(e, width, height, bins[1], bins[0], peaks[1], peaks[0]);
}

}  // namespace orbelle
