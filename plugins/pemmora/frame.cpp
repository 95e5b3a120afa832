// One Pemmora frame: time, analysis, the intro, the feedback band, the margins and the captions.
#include <algorithm>

#include "state.h"

namespace pemmora {
namespace {

constexpr double IntroShortest = 2.0;  // s: the intro may end on a beat after this
constexpr double IntroLongest = 5.0;   // s: and ends after this without one

}  // namespace

double frameSeconds(uint32_t previousCounter, uint32_t counter, uint32_t frequency) {
  if (frequency == 0) return LongestFrame;
  return std::min(static_cast<double>(counter - previousCounter) / frequency, LongestFrame);
}

int32_t marginWidth(int32_t width, double relativeLoudness) {
  return static_cast<int32_t>(width * (0.2 - 0.13 * relativeLoudness));
}

void start(State& state) {
  state.colours = ColourState{};
  state.intro = true;
  state.totalTime = 0.0;
  state.ready = true;
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data, double dt) {
  // The same milliseconds as the last processed frame: no new audio, the picture stays.
  if (state.seenMilliseconds && data.milliseconds == state.lastMilliseconds) return;
  state.seenMilliseconds = true;
  state.lastMilliseconds = data.milliseconds;
  state.totalTime += dt;

  analyse(state, data, dt);
  if (state.intro && state.totalTime > IntroShortest && (state.totalTime > IntroLongest || state.beat))
    state.intro = false;
  if (width < 1 || height < 1) return;

  // Margins from 0.2 W at silence down to 0.07 W at full loudness.
  const int32_t margin = marginWidth(width, state.relativeLoudness);
  rotateFeedback(state.canvas, pixels, width, height, pitch, margin);
  drawMargins(state, pixels, width, height, pitch, data, dt, margin);
  state.previousMarginWidth = margin;
  if (state.intro) drawCaptions(pixels, width, height, pitch, margin);
}

}  // namespace pemmora
