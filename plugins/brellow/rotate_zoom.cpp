// Rotate-zoom: the previous picture sampled turned and zoomed about a centre, bilinear with 4-bit
// weights, and faded.
#include <cmath>
#include <vector>

#include "state.h"
#include "platform/row_bands.h"

namespace brellow {
namespace {

constexpr int32_t ZoomUnit = 100000;  // zoom and the sine and cosine factors, 1.0 = 100000

int64_t floorDivide(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) --quotient;
  return quotient;
}

// A coordinate that grows by a fixed step per column, tracked as floor(16 x value / zoom) with its
// remainder, so that each column costs additions only. position >> 4 is the whole pixel and
// position & 15 the 4-bit fraction, the same as value / zoom and the remainder x 16 / zoom.
class SixteenthsWalk {
 public:
  SixteenthsWalk(int64_t value, int64_t step, int64_t zoom)
      : zoom_(zoom), stepWhole_(floorDivide(16 * step, zoom)), stepRest_(16 * step - stepWhole_ * zoom),
        position_(floorDivide(16 * value, zoom)), rest_(16 * value - position_ * zoom) {}
  int64_t position() const { return position_; }
  void advance() {
    // Written without a branch: the carry comes in an irregular pattern that a branch would
    // mispredict about every other column.
    rest_ += stepRest_;
    const int64_t carry = rest_ >= zoom_;
    rest_ -= carry * zoom_;
    position_ += stepWhole_ + carry;
  }

 private:
  int64_t zoom_, stepWhole_, stepRest_;
  int64_t position_, rest_;  // 16 x value = position_ x zoom_ + rest_, 0 <= rest_ < zoom_
};

// A pixel's blue, red and green bytes in the 16-bit lanes 0, 1 and 2 of a 64-bit word, so that the
// blend below works on all three at once.
inline uint64_t spread(uint32_t pixel) {
  return (pixel & 0x00FF00FFu) | static_cast<uint64_t>(pixel & 0x0000FF00u) << 24;
}

// Bilinear blend of four neighbours with 4-bit fractions, then faded by weight / 256:
// (P00 (16-hx)(16-hy) + P10 hx (16-hy) + P01 (16-hx) hy + P11 hx hy) x weight >> 16 per colour byte,
// worked as two horizontal steps and one vertical (the same sum; every lane stays below 65536).
// The top byte stays 0.
inline uint32_t blend(const uint32_t* top, const uint32_t* bottom, uint32_t hx, uint32_t hy, uint32_t weight) {
  const uint64_t upper = spread(top[0]) * (16 - hx) + spread(top[1]) * hx;
  const uint64_t lower = spread(bottom[0]) * (16 - hx) + spread(bottom[1]) * hx;
  const uint64_t sum = upper * (16 - hy) + lower * hy;
  const auto lane = [sum, weight](int index) {
    return static_cast<uint32_t>((sum >> (16 * index) & 0xFFFF) * weight >> 16);
  };
  return lane(1) << 16 | lane(2) << 8 | lane(0);
}

}  // namespace

void advanceOscillators(RotateZoomOscillators& oscillators) {
  oscillators.zoom += oscillators.zoomStep;
  if (oscillators.zoom > 107999 || oscillators.zoom <= 92000) oscillators.zoomStep = -oscillators.zoomStep;
  oscillators.wobbleAngle += oscillators.wobbleSpeed;
  if (oscillators.wobbleAngle >= 0.05)
    oscillators.wobbleSpeed = -0.0013;
  else if (oscillators.wobbleAngle <= -0.05)
    oscillators.wobbleSpeed = 0.0013;
}

void rotateZoom(RotateZoomOscillators& oscillators, const RotateZoomParameters& parameters,
                const PreviousPicture& previous, uint32_t* work, int threads) {
  advanceOscillators(oscillators);
  const int64_t zoom = parameters.zoom != 0 ? parameters.zoom : oscillators.zoom;
  const double angle = parameters.followWobble ? oscillators.wobbleAngle : parameters.angle;
  const auto sine = static_cast<int64_t>(std::sin(angle) * ZoomUnit);
  const auto cosine = static_cast<int64_t>(std::cos(angle) * ZoomUnit);
  const int32_t width = previous.width, height = previous.height;
  const int64_t cx = parameters.centreX, cy = parameters.centreY;
  const int64_t m = width - cx;

  const auto weight = static_cast<uint32_t>(parameters.weight);
  const uint32_t* const pixels = previous.pixels;
  const ptrdiff_t pitch = previous.pitch;
  const int64_t lastX = width - 1, lastY = height - 1;

  if (sine == 0) {
    // Unturned (every effect but the wobble): all rows sample the same source columns, and each
    // row one source row, so the positions are worked out once per column and once per row.
    std::vector<int32_t> sourceColumn(static_cast<size_t>(width), -1);
    std::vector<uint32_t> columnFraction(static_cast<size_t>(width), 0);
    SixteenthsWalk across(cx * zoom - m * cosine, cosine, zoom);
    for (int32_t j = 0; j < width; ++j, across.advance()) {
      const int64_t px = across.position() >> 4;
      if (px <= 0 || px >= lastX) continue;
      sourceColumn[j] = static_cast<int32_t>(px);
      columnFraction[j] = static_cast<uint32_t>(across.position() & 15);
    }
    platform::forEachRowBand(height, threads, 16, [&](int32_t firstRow, int32_t endRow) {
      const int32_t* const columns = sourceColumn.data();
      const uint32_t* const fractions = columnFraction.data();
      for (int32_t i = firstRow; i < endRow; ++i) {
        const SixteenthsWalk down(cy * zoom + (i - cy) * cosine, 0, zoom);
        const int64_t py = down.position() >> 4;
        if (py <= 0 || py >= lastY) continue;
        const auto hy = static_cast<uint32_t>(down.position() & 15);
        const uint32_t* const top = pixels + py * pitch;
        uint32_t* const out = work + static_cast<ptrdiff_t>(i) * width;
        for (int32_t j = 0; j < width; ++j)
          if (columns[j] >= 0) out[j] = blend(top + columns[j], top + columns[j] + pitch, fractions[j], hy, weight);
      }
    });
    return;
  }

  platform::forEachRowBand(height, threads, 16, [&](int32_t firstRow, int32_t endRow) {
    for (int32_t i = firstRow; i < endRow; ++i) {
      // Source position x zoom at column 0; per column f grows by cosine and g falls by sine.
      const int64_t f = cx * zoom + (i - cy) * sine - m * cosine;
      const int64_t g = cy * zoom + (i - cy) * cosine + m * sine;
      SixteenthsWalk across(f, cosine, zoom), down(g, -sine, zoom);
      uint32_t* const out = work + static_cast<ptrdiff_t>(i) * width;
      for (int32_t j = 0; j < width; ++j, across.advance(), down.advance()) {
        const int64_t px = across.position() >> 4, py = down.position() >> 4;
        if (px <= 0 || px >= lastX || py <= 0 || py >= lastY) continue;
        const auto hx = static_cast<uint32_t>(across.position() & 15);
        const auto hy = static_cast<uint32_t>(down.position() & 15);
        const uint32_t* top = pixels + py * pitch + px;
        out[j] = blend(top, top + pitch, hx, hy, weight);
      }
    }
  });
}

}  // namespace brellow
