// What disturbs the water: random drops whose number and depth follow the loudness, the flyer
// that dips along a slow looping path with the bass, or the waveform's trace.
#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "drops.h"
#include "platform/runtime_random.h"
#include "state.h"

namespace dunmarra {
namespace {

constexpr int FirstDropBin = 10, LastDropBin = 254;
constexpr int32_t TraceLift = 50;
// From this many drops on they are marked by lanes of generators (drops.h) rather than written
// one by one; below it finding the generator's state would cost more than it saves.
constexpr int64_t MarkedDropsFrom = 1 << 15;

void setIfInside(Grid<int32_t>& height, int32_t x, int32_t y, int32_t value) {
  if (height.contains(x, y)) height.at(x, y) = value;
}

// A dip of strength k (0..64) centred on (x, y). Cells outside the picture are left out: in a
// picture a few pixels wide the flyer's path and its mirror point reach past the edges.
void dip(Grid<int32_t>& height, int32_t x, int32_t y, int32_t k, bool toneDown) {
  const int32_t centre = toneDown ? -400 : -1000, side = toneDown ? -200 : -800, corner = -700;
  setIfInside(height, x, y, centre * k);
  for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
    setIfInside(height, x + dx, y + dy, side * k);
  if (toneDown) return;
  for (const auto& [dx, dy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{1, 1}})
    setIfInside(height, x + dx, y + dy, corner * k);
}

}  // namespace

int64_t dropCount(int32_t width, int32_t height, uint32_t spectrumSum, bool toneDown) {
  // The count is made for 32-bit arithmetic, and W x H x (S >> 6) leaves that range only for
  // large pictures and loud music (1920 x 1080 from S >> 6 = 1036). There the product is held
  // at the largest value that fits, so the count stays where it was just below: it never falls
  // as the music gets louder, and the work of a frame stays bounded. t x t needs 33 bits.
  const int64_t product = std::min<int64_t>(int64_t{width} * height * (spectrumSum >> 6), INT32_MAX);
  const int64_t t = product >> 15;
  int64_t n = (t * t >> 5) / 3;
  if (toneDown) n /= 3;
  return n;
}

void dropRandomly(Grid<int32_t>& height, const FrameData& frame, bool toneDown, int threads) {
  uint32_t sum = 0;  // 0..124950
  for (int channel = 0; channel < AudioChannels; ++channel)
    for (int bin = FirstDropBin; bin <= LastDropBin; ++bin) sum += frame.spectrum[channel][bin];
  int32_t depth = -static_cast<int32_t>(sum >> 2);
  if (toneDown) depth /= 2;
  const int32_t W = height.width, H = height.height;
  const int64_t n = dropCount(W, H, sum, toneDown);
  // With W or H of 10 or less the divisors below would be 0 or negative: no drops.
  if (W <= 10 || H <= 10) return;
  const DropLayout layout{32767 / (W - 10), 32767 / (H - 10), depth};
  // Above 32777 pixels the divisor itself is 0; such a picture gets no drops either.
  if (layout.columnsPerStep == 0 || layout.rowsPerStep == 0) return;
  const auto drop = [&](int32_t r1, int32_t r2) {
    const int32_t x = r1 / layout.columnsPerStep + 5, y = r2 / layout.rowsPerStep + 5;
    // Positions can fall past the right or bottom edge (the divisions round down): skipped.
    if (x < W && y < H) height.at(x, y) = depth;
  };
  int64_t done = 0;
  if (n >= MarkedDropsFrom) {
    // The first two drops' four draws tell the generator's state; the rest are marked from it, and
    // the generator is left where the drops one by one would have left it.
    std::array<int32_t, 4> draws;
    for (int32_t& draw : draws) draw = platform::rand();
    drop(draws[0], draws[1]);
    drop(draws[2], draws[3]);
    done = 2;
    if (const std::optional<uint32_t> state = generatorStateAfter(draws)) {
      platform::srand(dropMarked(height, layout, n - done, *state, threads));
      return;
    }
  }
  for (; done < n; ++done) {
    const int32_t r1 = platform::rand(), r2 = platform::rand();
    drop(r1, r2);
  }
}

void flyFlyer(State& state, const FrameData& frame) {
  state.flyerAngle += 0.03;
  const auto bass = [&frame](int channel) {
    return std::clamp(((frame.spectrum[channel][0] + frame.spectrum[channel][1]) >> 3) - 20, 0, 64);
  };
  const int32_t u = bass(0), v = bass(1);
  if (state.flyerCountdown > 0) {
    --state.flyerCountdown;
    return;
  }
  state.flyerCountdown = (u + v) / 8;

  Grid<int32_t>& height = state.heightA;
  const int32_t W = height.width, H = height.height;
  const double a = state.flyerAngle;
  const auto X = static_cast<int32_t>(std::sin(a) * std::cos(0.8100117451703049 * a) * (W / 3) + W / 2);
  const auto Y = static_cast<int32_t>(std::cos(a) * std::sin(0.5 * a) * (H / 3) + H / 2);
  const bool toneDown = state.settings.toneDown != 0;
  dip(height, X, Y, u, toneDown);
  dip(height, W - X, H - Y, v, toneDown);
}

void traceWaveform(Grid<int32_t>& height, const FrameData& frame) {
  const int32_t W = height.width, H = height.height;
  const std::vector<Point> points = tracePoints(frame, W, H);
  const auto lift = [&height, W, H](int32_t x, int32_t y) {
    if (x >= 1 && x <= W - 2 && y >= 0 && y <= H - 1) height.at(x, y) = limitHeight(height.at(x, y) + TraceLift);
  };
  // The first point of each segment is skipped and the last not reached: steps 1 .. n - 1.
  for (size_t i = 1; i < points.size(); ++i) stepLine(points[i - 1], points[i], 1, lift);
}

}  // namespace dunmarra
