#include "shader.h"

#include <algorithm>
#include <cmath>

#include "platform/row_bands.h"

namespace quenby {
namespace {

// Rows of the polar table below which a second thread costs more than it saves.
constexpr int MinimumPolarRows = 16;

// First and one-past-last bin of the low, middle and high bands.
constexpr int BandBounds[3][2] = {{0, 128}, {64, 192}, {128, 256}};

float bandSum(const FrameData& frame, int first, int end) {
  int32_t sum = 0;
  for (int bin = first; bin < end; ++bin) sum += frame.spectrum[0][bin] + frame.spectrum[1][bin];
  return static_cast<float>(sum) / static_cast<float>((end - first) * 512);
}

uint8_t lowByte(float value) { return static_cast<uint8_t>(static_cast<int32_t>(value) & 0xFF); }

uint32_t pack(uint32_t red, uint32_t green, uint32_t blue) {
  return (red << 16) | (green << 8) | blue;
}

}  // namespace

BandLevels measureBands(const FrameData& frame) {
  return {bandSum(frame, BandBounds[0][0], BandBounds[0][1]),
          bandSum(frame, BandBounds[1][0], BandBounds[1][1]),
          bandSum(frame, BandBounds[2][0], BandBounds[2][1])};
}

Palette buildPalette(const BandLevels& bands, int32_t mode) {
  float levels[3] = {bands.low, 2 * bands.middle, 4 * bands.high};
  if (mode != Add) {
    const float smallest = std::min({levels[0], levels[1], levels[2]});
    for (float& level : levels) level -= smallest;
  }
  const float largest = std::max({levels[0], levels[1], levels[2]});
  // Silence (or three equal levels outside mode Add) leaves nothing to normalise by: the divisions
  // would give NaN, and the palette is black instead.
  const float gain = mode == Add ? 0.5f : 2.0f;
  for (float& level : levels) level = largest > 0 ? level / largest * gain : 0.0f;
  const float low = levels[0], middle = levels[1], high = levels[2];

  Palette palette;
  for (int i = 0; i < 256; ++i) {
    const int k = i < 128 ? 127 - i : i - 127;
    const float kf = static_cast<float>(k);
    PaletteEntry& entry = palette[i];
    if (i < 128) {
      entry.red = lowByte(kf * low);
      entry.green = lowByte(kf * middle);
      entry.blue = lowByte(kf * high);
    } else {
      entry.red = lowByte(kf * high);
      entry.green = lowByte(kf * low);
      entry.blue = lowByte(kf * middle);
    }
    const float eleventh = kf / 11.0f;
    entry.weight = static_cast<uint8_t>(eleventh * eleventh);
  }
  return palette;
}

void updateShaderParameters(ShaderParameters& parameters, const BandLevels& bands,
                            float halfArms) {
  parameters.rippleDepth = 16 * bands.middle;
  parameters.ripplePhase = 12 * bands.middle;
  parameters.rippleScale = 8 - 7 * bands.high;
  const float bass = 0.3f * bands.low;
  const float previous = parameters.previousBass;
  if (previous < bass && bass - previous > previous) parameters.twistSign = -parameters.twistSign;
  parameters.previousBass = bass;
  parameters.twist = parameters.twistSign * bass;
  parameters.armsFactor = halfArms;
}

PolarTable buildPolarTable(int32_t width, int32_t height, float zoom, int threads) {
  PolarTable table(static_cast<size_t>(width) * static_cast<size_t>(height));
  // A square root and an arc tangent for each pixel: at 3840 x 2160 the first picture waits for
  // 8 million of them, so the rows are shared out. Each pixel's values depend on it alone.
  platform::forEachRowBand(height, threads, MinimumPolarRows, [&](int32_t firstRow, int32_t endRow) {
    size_t at = static_cast<size_t>(firstRow) * static_cast<size_t>(width);
    for (int32_t row = firstRow; row < endRow; ++row) {
      const int32_t dy = row - height / 2;
      for (int32_t column = 0; column < width; ++column) {
        const int32_t dx = column - width / 2;
        // Exact in a float up to 4096 x 4096 pixels; mirrored pixels always share it bit for
        // bit, which the row shader relies on.
        const float squared = static_cast<float>(static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy);
        table[at++] = {std::sqrt(squared) * zoom,
                       std::atan2(static_cast<float>(dx), static_cast<float>(dy))};
      }
    }
  });
  return table;
}

double ditherOffset(int32_t row, int32_t column) {
  return ((row ^ column) & 1) == 0 ? 0.25 : -0.25;
}

// sin works in double, as the runtime's sin does: float products stay float and are widened where
// they meet its result.
int exactPaletteIndex(const ShaderParameters& p, PolarPoint point, int32_t row, int32_t column) {
  const float innerAngle = p.ripplePhase + point.radius / p.rippleScale;
  const float armsTerm = p.armsFactor * point.angle;
  const float twistTerm = p.twist * point.radius;
  const double v = std::sin(static_cast<double>(p.rippleDepth) * std::sin(static_cast<double>(innerAngle)) +
                            static_cast<double>(armsTerm) + static_cast<double>(twistTerm));
  const float sum = static_cast<float>(v * 254.0 + ditherOffset(row, column));
  // A non-finite radius (a zoom of inf or nan in the settings) gives nan: use index 0 rather than
  // an index far outside the palette.
  if (!(std::fabs(sum) <= 254.5f)) return 0;
  return std::abs(static_cast<int>(std::nearbyint(sum)));
}

uint32_t combine(uint32_t old, const PaletteEntry& entry, int32_t mode) {
  const uint32_t oldRed = (old >> 16) & 0xFF, oldGreen = (old >> 8) & 0xFF, oldBlue = old & 0xFF;
  switch (mode) {
    case Add:
      return pack(std::min(255u, oldRed + entry.red), std::min(255u, oldGreen + entry.green),
                  std::min(255u, oldBlue + entry.blue));
    case Average:
      return pack((oldRed + entry.red) / 2, (oldGreen + entry.green) / 2,
                  (oldBlue + entry.blue) / 2);
    case Replace:
      return pack(entry.red, entry.green, entry.blue);
    default: {
      const float w = static_cast<float>(entry.weight) / 256.0f;
      const float keep = 1.0f - w;
      const auto blend = [&](uint32_t o, uint8_t p) {
        return static_cast<uint32_t>(keep * static_cast<float>(o) + w * static_cast<float>(p));
      };
      return pack(blend(oldRed, entry.red), blend(oldGreen, entry.green),
                  blend(oldBlue, entry.blue));
    }
  }
}

}  // namespace quenby
