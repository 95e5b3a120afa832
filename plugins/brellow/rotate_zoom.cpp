// Rotate-zoom: the previous picture sampled turned and zoomed about a centre, bilinear with 4-bit
// weights, and faded.
#include <cmath>

#include "brellow_state.h"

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
    position_ += stepWhole_;
    rest_ += stepRest_;
    if (rest_ >= zoom_) {
      rest_ -= zoom_;
      ++position_;
    }
  }

 private:
  int64_t zoom_, stepWhole_, stepRest_;
  int64_t position_, rest_;  // 16 x value = position_ x zoom_ + rest_, 0 <= rest_ < zoom_
};

// One colour byte (shift 0, 8 or 16) from the four neighbours and their weights (sum 256), faded
// by weight / 256.
uint32_t blendByte(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, int32_t w00, int32_t w10,
                   int32_t w01, int32_t w11, int32_t weight, int shift) {
  const auto byte = [shift](uint32_t pixel) { return static_cast<int32_t>(pixel >> shift & 0xFF); };
  const int32_t sum = byte(p00) * w00 + byte(p10) * w10 + byte(p01) * w01 + byte(p11) * w11;
  return static_cast<uint32_t>(sum * weight >> 16) << shift;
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
                const PreviousPicture& previous, uint32_t* work) {
  advanceOscillators(oscillators);
  const int64_t zoom = parameters.zoom != 0 ? parameters.zoom : oscillators.zoom;
  const double angle = parameters.followWobble ? oscillators.wobbleAngle : parameters.angle;
  const auto sine = static_cast<int64_t>(std::sin(angle) * ZoomUnit);
  const auto cosine = static_cast<int64_t>(std::cos(angle) * ZoomUnit);
  const int32_t width = previous.width, height = previous.height;
  const int64_t cx = parameters.centreX, cy = parameters.centreY;
  const int64_t m = width - cx;

  for (int32_t i = 0; i < height; ++i) {
    // Source position x zoom at column 0; per column f grows by cosine and g falls by sine.
    const int64_t f = cx * zoom + (i - cy) * sine - m * cosine;
    const int64_t g = cy * zoom + (i - cy) * cosine + m * sine;
    SixteenthsWalk across(f, cosine, zoom), down(g, -sine, zoom);
    uint32_t* out = work + static_cast<ptrdiff_t>(i) * width;
    for (int32_t j = 0; j < width; ++j, across.advance(), down.advance()) {
      const int64_t px = across.position() >> 4, py = down.position() >> 4;
      if (px <= 0 || px >= width - 1 || py <= 0 || py >= height - 1) continue;
      const auto hx = static_cast<int32_t>(across.position() & 15);
      const auto hy = static_cast<int32_t>(down.position() & 15);
      const int32_t w00 = (16 - hx) * (16 - hy), w10 = hx * (16 - hy), w01 = (16 - hx) * hy, w11 = hx * hy;
      const uint32_t* top = previous.row(static_cast<int32_t>(py)) + px;
      const uint32_t* bottom = previous.row(static_cast<int32_t>(py) + 1) + px;
      uint32_t pixel = 0;  // the top byte stays 0
      for (int shift : {0, 8, 16})
        pixel |= blendByte(top[0], top[1], bottom[0], bottom[1], w00, w10, w01, w11, parameters.weight, shift);
      out[j] = pixel;
    }
  }
}

}  // namespace brellow
