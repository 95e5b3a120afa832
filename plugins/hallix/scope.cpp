/*
 * Turns waveforms into pixels, as a trace with one sample per column or as a ring with one sample
 * per angle, and supplies the colours and positions that vary over time. All drawing ends in
 * Canvas::set, which drops points outside the picture, so the shapes need no clipping of their
 * own. The circle table must be filled before a ring is drawn, and the colour cycle started before
 * its first step.
 */
#include "scope.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "platform/runtime_random.h"

namespace hallix {
namespace {

constexpr float ScopeScale = 3.0f;

void drawRandomColour(uint8_t (&colour)[3]) {
  for (uint8_t& byte : colour) byte = static_cast<uint8_t>(platform::rand() & 0xFF);
}

}  // namespace

void Canvas::set(int32_t x, int32_t y, const Rgb& colour) const {
  // Negative coordinates must be stopped here, before the casts to size_t turn them into huge
  // offsets.
  if (x < 0 || x >= width || y < 0 || y >= height) return;
  pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)] =
      0xFF000000u | static_cast<uint32_t>(colour.red) << 16 |
      static_cast<uint32_t>(colour.green) << 8 | static_cast<uint32_t>(colour.blue);
}

void ColourCycle::start() {
  drawRandomColour(from);
  drawRandomColour(to);
}

Rgb ColourCycle::next() {
  // After 256 steps the old target becomes the starting colour, so the colour runs on without a
  // jump while a new random target is drawn.
  if (phase >= 256) {
    for (int k = 0; k < 3; ++k) from[k] = to[k];
    drawRandomColour(to);
    phase -= 256;
  }
  int32_t mix[3];
  // The phase acts as a fraction of 256 in 16-bit fixed point. From 10 to 110 at phase 128, the
  // difference 100 is halved and the result is 60.
  for (int k = 0; k < 3; ++k) mix[k] = from[k] + (((to[k] - from[k]) * (phase * 256)) >> 16);
  ++phase;
  return {mix[0], mix[1], mix[2]};
}

void CircleTable::fill() {
  for (int i = 0; i < WaveformSamples; ++i) {
    const double angle = i * 2 * 3.14 / 512;
    CircleSine[i] = static_cast<float>(std::sin(angle));
    CircleCosine[i] = static_cast<float>(std::cos(angle));
  }
}

void drawTrace(const Canvas& canvas, const int8_t* waveform, int32_t band, int32_t rowOffset,
               const TraceStyle& style) {
  // A narrower canvas shows only the first samples; a wider one leaves the columns past the last
  // sample untouched.
  const int32_t columns = std::min(canvas.width, static_cast<int32_t>(WaveformSamples));
  for (int32_t i = 0; i < columns; ++i) {
    // The byte read unsigned: 0..127 are the non-negative samples, 128..255 the negative ones,
    // so q below band lands under the base line and q from band on above it.
    const int32_t v = static_cast<uint8_t>(waveform[i]);
    // With band 80, sample 64 gives q 40 and row 120, while sample -64 reads as 192, giving q 120
    // and row 40.
    const int32_t q = band * v / 128;
    const int32_t y = q < band ? q + band : q - band;
    if (style.filled) {
      // At most one of these loops runs, depending on the side of the base line. The upward fill
      // covers row y itself, so the line has to be drawn after it.
      for (int32_t row = band; row < y; ++row) canvas.set(i, row + rowOffset, style.fill);
      for (int32_t row = y; row < band; ++row) canvas.set(i, row + rowOffset, style.fill);
    }
    canvas.set(i, y + rowOffset, style.line);
  }
}

Point wanderPosition(uint32_t elapsedMilliseconds, int32_t width, int32_t height) {
  const float t = static_cast<float>(elapsedMilliseconds) / 1000.0f;
  // Both offsets stay within 100 pixels of the picture centre and are zero at time 0, so the path
  // starts there.
  const float x = std::cos(t / 1.23455f) * std::sin(t) * 100.0f + static_cast<float>(width / 2);
  const float y = std::sin(t / 2.0f) * std::cos(t) * 100.0f + static_cast<float>(height / 2);
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

int32_t circleAmplitude(const int8_t* waveform) {
  int32_t sum = 0;
  // Adds up the jumps between neighbouring samples, so a flat waveform gives 0 whatever its level.
  for (int i = 1; i < WaveformSamples; ++i) sum += std::abs(waveform[i - 1] - waveform[i]);
  return std::min(sum / 256, 127);
}

void drawCircleScope(const Canvas& canvas, const CircleTable& table, const int8_t* waveform,
                     Point centre, const Rgb& colour) {
  // Amplitude 64 gives a scale of 1.5. At 0 the whole ring shrinks to its centre pixel.
  const float scale = ScopeScale * static_cast<float>(circleAmplitude(waveform)) / 128.0f;
  for (int i = 0; i < WaveformSamples; ++i) {
    // Radius 40 to just under 130 pixels before scaling.
    const float r = static_cast<float>(static_cast<uint8_t>(waveform[i])) * 90.0f / 256.0f + 40.0f;
    // Sine drives x and cosine drives y, so the first sample lies straight below the centre.
    const float x = r * table.CircleSine[i] * scale + static_cast<float>(centre.x);
    const float y = r * table.CircleCosine[i] * scale + static_cast<float>(centre.y);
    canvas.set(static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
  }
}

}  // namespace hallix
