// One frame of Castavel, and its set-up.
#include <cmath>

#include "platform/row_bands.h"
#include "platform/runtime_random.h"
#include "state.h"

namespace castavel {

namespace {

constexpr int MinimumRowsPerThread = 64;

struct Levels {
  int32_t trebleLeft, trebleRight;  // sparks wanted from each corner
  double bass;                      // e, 0..255
};

Levels measureLevels(const FrameData& frame, int32_t sparkCount) {
  int32_t left = 0, right = 0, bassSum = 0;
  for (int bin = 100; bin <= 159; ++bin) {
    left += frame.spectrum[0][bin];
    right += frame.spectrum[1][bin];
  }
  left /= 3;
  right /= 3;
  const int32_t room = SparkCapacity - sparkCount;
  if (left + right > room) left = right = room / 2;
  for (int c = 0; c < AudioChannels; ++c)
    for (int bin = 0; bin <= 9; ++bin) bassSum += frame.spectrum[c][bin];
  return {left, right, 0.05 * bassSum};
}

// A peak well above the running average changes the fade pattern; a smaller one moves the burst
// centre and its drift.
void followBass(BurstState& burst, double e) {
  burst.loudness = (e + 10 * burst.loudness) / 11;
  if (e > (Sensitivity * 0.025 + 1) * burst.loudness) burst.fadePattern = platform::rand() % 4;
  if (e > (Sensitivity * 0.01 + 1) * burst.loudness) {
    burst.loudness = e;
    burst.bx = platform::rand() * 0.003662109375 - 60;          // -60 .. 60
    burst.by = platform::rand() * 0.0048828125 - 80;            // -80 .. 80
    burst.vx0 = platform::rand() * 5.490148234002318e-05 - 0.9;  // -0.9 .. 0.9
  }
}

// The picture swells from 10 to 270 world units and back over its five seconds, lit by the bass.
void runPictureShow(State& state, double e, uint32_t milliseconds) {
  PictureShow& show = state.show;
  if (platform::rand() / 16 == 0) show.active = true;  // 1 in 2048 frames
  if (show.active) {
    if (show.startMs == 0) show.startMs = milliseconds;
    const uint32_t elapsed = milliseconds - show.startMs;  // wraps when the clock goes back: ends
    const int32_t light = static_cast<int32_t>(e);
    const FireParticle picture{light, light, light, 0, 0, 0, 0, 0,
                               140 + 130 * std::sin(elapsed * 0.0033333333333333335),
                               state.pictureTable.data()};
    drawBlob(picture, state.width, state.height, state.drawQueue);
    if (elapsed > ShowLengthMs) show.active = false;
  }
  if (!show.active) show.startMs = 0;
}

}  // namespace

void initialiseState(State& state, const char* pictureFile) {
  buildBlobTable(state.blobTable);
  if (!loadPicture(pictureFile, state.pictureTable)) state.pictureTable = state.blobTable;
  buildColourWheel(state.wheel);
  state.bursts.count = 0;
  state.sparks.count = 0;
  state.drawQueue.reserve(BurstCapacity + SparkCapacity + 1);
}

void startPictureShow(State& state) { state.show.active = true; }

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame) {
  if (width <= 0 || height <= 0) return;
  state.width = width;
  state.height = height;
  const Levels levels = measureLevels(frame, state.sparks.count);
  followBass(state.burst, levels.bass);
  state.burst.colourIndex = (state.burst.colourIndex + 9) % WheelSize;
  startBursts(state, levels.bass);
  startSparks(state, levels.trebleLeft, levels.trebleRight);

  state.drawQueue.clear();
  moveParticles(state.bursts, width, height, state.drawQueue);
  moveParticles(state.sparks, width, height, state.drawQueue);
  runPictureShow(state, levels.bass, frame.milliseconds);

  // The fade comes before every blob; adding light with saturation gives the same picture in
  // any order, so each band of rows is faded and painted on its own.
  const int32_t pattern = state.burst.fadePattern;
  platform::forEachRowBand(height, state.threads, MinimumRowsPerThread, [&](int first, int end) {
    fadeRows(pixels, width, pitch, first, end, pattern);
    for (const BlobDraw& blob : state.drawQueue) paintBlob(blob, pixels, pitch, first, end);
  });
}

}  // namespace castavel
