#pragma once
// Drawing pieces of Hallix: single pixels, the two oscilloscope traces, the circle scopes, the
// wandering centre and the slowly cycling colour.
#include <cstdint>

#include "platform/pixel_view.h"
#include "settings.h"
#include "visual_plugin.h"

namespace hallix {

// The host's picture; writes outside width x height are dropped.
struct Canvas : platform::PixelView {
  // Red in bits 16-23, green 8-15, blue 0-7, top byte 255.
  void set(int32_t x, int32_t y, const Rgb& colour) const;
};

// Drifts from one random colour (A) to the next (B) over 256 frames, drawing from the runtime
// generator.
struct ColourCycle {
  uint8_t from[3] = {0, 0, 0};  // colour A, bytes 0..2 = red, green, blue
  uint8_t to[3] = {0, 0, 0};    // colour B
  int32_t phase = 0;            // frames into the drift

  // A and B from six draws.
  void start();
  // The colour of this frame; advances the phase by one.
  Rgb next();
};

inline Rgb inverse(const Rgb& colour) {
  return {255 - colour.red, 255 - colour.green, 255 - colour.blue};
}

// Sine and cosine of i x 2 x 3.14 / 512: the curve stops just short of a full turn.
struct CircleTable {
  float CircleSine[WaveformSamples] = {};
  float CircleCosine[WaveformSamples] = {};
  void fill();
};

struct TraceStyle {
  Rgb line;
  Rgb fill;
  bool filled;
};

// One channel's trace over columns 0..min(width, 512) - 1. band = height / 3; the signed sample
// swings about the row band + rowOffset (the left trace uses offset 0, the right offset band).
void drawTrace(const Canvas& canvas, const int8_t* waveform, int32_t band, int32_t rowOffset,
               const TraceStyle& style);

struct Point {
  int32_t x = 0, y = 0;
};

// Where the circle scopes wander to after `elapsedMilliseconds` (a looping path of +-100 pixels
// about the picture centre).
Point wanderPosition(uint32_t elapsedMilliseconds, int32_t width, int32_t height);

// Loudness of a channel: the summed sample-to-sample steps / 256, at most 127.
int32_t circleAmplitude(const int8_t* waveform);

// A closed curve about `centre` whose radius follows the samples, scaled by the loudness.
void drawCircleScope(const Canvas& canvas, const CircleTable& table, const int8_t* waveform,
                     Point centre, const Rgb& colour);

}  // namespace hallix
