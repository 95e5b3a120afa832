#pragma once
// Ostrevan: the potential field of twelve moving point charges, painted at half resolution.
// Charges 0-5 swing around the left quarter of the picture with the left channel, 6-11 around the
// right quarter with the right channel.
#include <array>
#include <cstdint>

#include "visual_plugin.h"

namespace ostrevan {

inline constexpr int ChargeCount = 12;
inline constexpr int ChargesPerChannel = ChargeCount / 2;
inline constexpr int OscillatorTerms = 8;
// Spectrum bins per charge band: charge j of a channel listens to bins 42j .. 42j + 41.
inline constexpr int BandBins = 42;

// Field coordinates are pixel coordinates with the vertical axis pointing up (see paintField).
struct Charge {
  int32_t x, y;
  int32_t strength;
  int32_t redWeight, greenWeight, blueWeight;
};
using ChargeSet = std::array<Charge, ChargeCount>;

// Eight sine terms per axis. Phases in radians; a phase advances by 2 x frequency radians per
// second.
struct ChargeOscillators {
  float xFrequency[OscillatorTerms];
  float yFrequency[OscillatorTerms];
  float xPhase[OscillatorTerms];
  float yPhase[OscillatorTerms];
};

struct State {
  ChargeSet charges{};
  std::array<ChargeOscillators, ChargeCount> oscillators{};
  uint32_t lastMilliseconds = 0;
  float frameSeconds = 0.0f;  // elapsed time of the current frame, 0..1 s
  float levelLeft = 0.0f;     // smoothed waveform peak, 0..1
  float levelRight = 0.0f;
};

// Places the charges, sets their colours and draws the oscillators from platform::rand
// (the caller seeds it).
void initialiseCharges(State& state);

// One frame's bookkeeping before painting: elapsed time, levels, charge strengths and positions.
void measureFrameTime(State& state, uint32_t milliseconds);
void updateLevels(State& state, const FrameData& frame);
void moveCharges(State& state, const FrameData& frame, int32_t width, int32_t height);

// Repaints the picture from the field of the charges in 2 x 2 blocks, upside down (field row 0 is
// the bottom block row). With an odd width or height the last column or row is left as it was.
// `threads` > 1 spreads the block rows over that many threads; the picture does not depend on it.
void paintField(const ChargeSet& charges, uint32_t* pixels, int32_t width, int32_t height,
                int32_t pitch, int threads = 1);

// The colour of one block from the summed potential E and the weighted sums R, G, B.
uint32_t blockColour(float potential, float red, float green, float blue);

// One frame: the bookkeeping, then the field painted with the block rows spread over the
// machine's cores (the picture is the same for any count).
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame);

}  // namespace ostrevan
