#include <algorithm>
#include <system_error>
#include <vector>

#include "state.h"
#include "platform/row_bands.h"

namespace ostrevan {
namespace {

// 1/7 as the float the factor formula was tuned with.
constexpr float OneSeventh = 0.142857149f;

uint8_t channelByte(float value) {
  // Nearest integer, ties to even; anything outside 0..255, negative values included, saturates
  // to 255. Values from -0.5 up to (not including) 255.5 round into 0..255. Adding and taking off
  // 1.5 x 2^23 rounds a float of that size to an integer in the default rounding mode, without a
  // library call per channel.
  if (!(value >= -0.5f && value < 255.5f)) return 255;
  constexpr float RoundingShift = 12582912.0f;
  return static_cast<uint8_t>(static_cast<int>((value + RoundingShift) - RoundingShift));
}

// Potential and colour sums of one row of blocks. Plain arrays so that the compiler can run the
// twelve divisions of neighbouring blocks side by side; per block the sums still go charge by
// charge in order, so the result is the same as one block at a time.
struct RowSums {
  std::vector<float> potential, red, green, blue;
  explicit RowSums(size_t blocks) : potential(blocks), red(blocks), green(blocks), blue(blocks) {}
};

void sumRow(const ChargeSet& charges, int32_t fieldY, RowSums& sums) {
  const int blocks = static_cast<int>(sums.potential.size());
  float* const potential = sums.potential.data();
  float* const red = sums.red.data();
  float* const green = sums.green.data();
  float* const blue = sums.blue.data();
  for (int b = 0; b < blocks; ++b) potential[b] = red[b] = green[b] = blue[b] = 0.0f;

  for (const Charge& charge : charges) {
    const float strength = static_cast<float>(charge.strength);
    const float redWeight = static_cast<float>(charge.redWeight);
    const float greenWeight = static_cast<float>(charge.greenWeight);
    const float blueWeight = static_cast<float>(charge.blueWeight);
    const int32_t dy = charge.y - fieldY;
    // Distances stay below 2^15 for pictures up to 8K, so the squares fit 32 bits.
    const int32_t dyTerm = dy * dy + 1;
    for (int b = 0; b < blocks; ++b) {
      const int32_t dx = charge.x - 2 * b;
      const float g = strength / static_cast<float>(dx * dx + dyTerm);
      potential[b] += g;
      red[b] += g * redWeight;
      green[b] += g * greenWeight;
      blue[b] += g * blueWeight;
    }
  }
}

// Paints field rows firstRow, firstRow + step, ... (field rows are Y / 2).
void paintRows(const ChargeSet& charges, uint32_t* pixels, int32_t fieldRight, int32_t fieldTop,
               int32_t pitch, int32_t firstRow, int32_t step) {
  const int blocks = fieldRight / 2 + 1;
  RowSums sums(static_cast<size_t>(blocks));
  for (int32_t row = firstRow; 2 * row <= fieldTop; row += step) {
    const int32_t fieldY = 2 * row;
    sumRow(charges, fieldY, sums);
    // Upside down: field row fieldTop is pixel row 0.
    uint32_t* const upper = pixels + static_cast<ptrdiff_t>(fieldTop - fieldY) * pitch;
    uint32_t* const lower = upper + pitch;
    for (int b = 0; b < blocks; ++b) {
      const uint32_t colour =
          blockColour(sums.potential[b], sums.red[b], sums.green[b], sums.blue[b]);
      upper[2 * b] = upper[2 * b + 1] = colour;
      lower[2 * b] = lower[2 * b + 1] = colour;
    }
  }
}

}  // namespace

uint32_t blockColour(float potential, float red, float green, float blue) {
  // 1 - E falls to 0 where the potential reaches 1 (the dark contour), then E / 7 up to 8 / 7.
  float factor;
  if (potential <= 1.0f)
    factor = 1.0f - potential;
  else if (potential <= 8.0f)
    factor = 1.0f - (7.0f - potential) * OneSeventh;
  else
    factor = 8.0f / 7.0f;
  return static_cast<uint32_t>(channelByte(red * factor)) << 16 |
         static_cast<uint32_t>(channelByte(green * factor)) << 8 | channelByte(blue * factor);
}

void paintField(const ChargeSet& charges, uint32_t* pixels, int32_t width, int32_t height,
                int32_t pitch, int threads) {
  const int32_t fieldRight = (width & ~1) - 2;
  const int32_t fieldTop = (height & ~1) - 2;
  if (fieldRight < 0 || fieldTop < 0) return;

  const int32_t rows = fieldTop / 2 + 1;
  const int32_t workers = std::max(1, std::min<int32_t>(threads, rows));
  // Worker w paints every workers-th block row starting at w: one band per worker.
  platform::forEachRowBand(workers, workers, 1, [&](int firstWorker, int endWorker) {
    for (int worker = firstWorker; worker < endWorker; ++worker)
      paintRows(charges, pixels, fieldRight, fieldTop, pitch, worker, workers);
  });
}

}  // namespace ostrevan
