#pragma once
// Pemmora: the previous picture squeezed and turned a quarter turn into a middle band every
// frame, the two waveform channels glowing in the side margins in two drifting hue colours that
// trade places on beats, and two stroke-font captions during the first seconds.
#include <array>
#include <cstdint>
#include <numbers>
#include <vector>

#include "random_source.h"
#include "visual_plugin.h"

namespace pemmora {

inline constexpr int Samples = 256;       // 16-bit numbers per channel
inline constexpr int TableEntries = 257;  // brightness index 0..256
inline constexpr int InitialMarginWidth = 20;
inline constexpr double LongestFrame = 0.1;  // s; a longer pause counts as this

// One band of the beat detector. hold is a peak that decays by base^dt (dt in s) down to floor.
struct BandDetector {
  double decayBase, factor, floor;
  double hold = 0.0;
  bool flag = false;
};

// The picture the host's pixels are resampled through: a buffer that only grows (at least
// 1,048,576 pixels), so that frames of one size never allocate.
struct FeedbackCanvas {
  static constexpr size_t MinimumPixels = 1 << 20;
  std::vector<uint32_t> pixels;
};

// Hues are in turns (0..1); rates per second.
struct ColourState {
  double hue1 = 0.0, hue2 = 0.66666666;
  bool polarity = true;  // true: colour 1 on the left margin
  bool flash = false;    // an exchange of the two colours is running
  double flashStart = 0.0, nextFlash = 10.0;  // s of T
  double curvePhase = std::numbers::pi / 2;   // radians; the brightness curve's exponent is sin + 2
};

struct State {
  // Kept from load.
  std::array<BandDetector, 3> bands{{{0.2, 1.4, 0.02}, {0.45, 1.6, 0.02}, {0.5, 1.2, 0.02}}};  // high, mid, low
  bool beat = false;
  double loudnessMaximum = 0.1;  // running maximum M of the loudness
  double relativeLoudness = 0.0; // smoothed L / M, 0..1
  int32_t previousMarginWidth = InitialMarginWidth;
  std::array<int32_t, Samples> leftColumn{}, rightColumn{};  // trace positions, 0..margin - 1
  std::array<uint32_t, TableEntries> leftTable{}, rightTable{};
  FeedbackCanvas canvas;
  RandomSource random;

  // Set by initialise.
  bool ready = false;
  ColourState colours;
  bool intro = true;
  double totalTime = 0.0;            // T, s of processed frames
  uint32_t previousCounter = 0;      // low 32 bits of the performance counter
  bool seenMilliseconds = false;
  uint32_t lastMilliseconds = 0;     // of the last processed frame
};

// initialise: the clock, T and the colour state.
void start(State& state);
// One render call after initialise, with the seconds since the previous call.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data, double dt);
// dt between two readings of the performance counter, from the low 32 bits of both and of the
// frequency, at most LongestFrame.
double frameSeconds(uint32_t previousCounter, uint32_t counter, uint32_t frequency);

// Margin width R = trunc(W (0.2 - 0.13 s)), s the relative loudness 0..1.
int32_t marginWidth(int32_t width, double relativeLoudness);

// Analysis: the three bands' beat detector on the left channel and the loudness of both.
void analyse(State& state, const FrameData& data, double dt);
// Little-endian 16-bit number k of a channel (bytes 2k, 2k + 1).
int32_t sampleNumber(const FrameData& data, int channel, int k);
// Centred moving average of a values over a window cut short at both ends.
void movingAverage(const double* source, int window, double* destination);

// RotateFeedback: the whole host picture squeezed into width - 2 x margin and turned a quarter
// turn clockwise into the band at column `margin`.
void rotateFeedback(FeedbackCanvas& canvas, uint32_t* pixels, int32_t width, int32_t height,
                    int32_t pitch, int32_t margin);
// Where target pixel t of a line of m pixels samples a line of n: 8 fraction bits,
// floor(t x 256 x (n - 1) / (m - 1)); 0 when m is 1.
uint32_t resamplePosition(int32_t target, int32_t sourceLength, int32_t targetLength);
// Red, green and blue of a and b mixed as (a (256 - f) + b f) / 256, f in 0..255; top byte 0.
uint32_t mixPixels(uint32_t a, uint32_t b, uint32_t f);

// 0x00RRGGBB of a hue in turns, [0, 1).
uint32_t hueColour(double hue);
// x when g = 0, y when g >= 255, else per channel (x (255 - g) + y g) / 256.
uint32_t mixColours(uint32_t x, uint32_t y, int32_t g);
// Angle in turns (0..1/4) of the point (x, y), x, y >= 0, without a division per quadrant.
double pseudoAngle(double x, double y);
// Brightness index (0..256) of the table along a margin row: rising to just before column e,
// falling from e to the margin's end. Writes `margin` indices.
void marginRamp(int32_t margin, int32_t e, int32_t* indices);
// Margins: colours, exchange, tables, the trace columns and both margins.
void drawMargins(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data, double dt, int32_t margin);

// Captions: white stroke-font texts along both margins.
void drawCaptions(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t margin);

}  // namespace pemmora
