// The sphere: its swell with the spectrum, the lines from its centre, and its 2500 points.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/runtime_random.h"
#include "state.h"

namespace kestrin {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr int32_t SphereSuperStep = 5;

struct Point {
  int32_t x, y, z;
};

Point spherePoint(const Layers& layers, int32_t n, const Frame& frame, double radius) {
  const double a = layers.angleA[static_cast<size_t>(n)], b = layers.angleB[static_cast<size_t>(n)];
  return {frame.W + static_cast<int32_t>(radius * std::sin(a) * std::sin(b)),
          frame.H - static_cast<int32_t>(radius * std::cos(b)), depthOf(std::cos(a) * std::sin(b))};
}

// From the centre toward (x, y), red fading out and the depth rising from 128 toward z; the end
// point itself is left out.
void drawLine(const Canvas& canvas, int32_t W, int32_t H, const Point& to) {
  const int64_t dx = to.x - W, dy = to.y - H;
  const auto length = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  for (int64_t k = 0; k < length; ++k) {
    const auto channel = [&](int64_t start, int64_t end) { return static_cast<uint32_t>(start + k * (end - start) / length); };
    const uint32_t colour = channel(128, to.z) << 24 | channel(255, 0) << 16 | channel(48, 0) << 8 | channel(64, to.z);
    canvas.plotIfNearer(static_cast<int32_t>(W + k * dx / length), static_cast<int32_t>(H + k * dy / length), colour);
  }
}

// The spectrum's push on one angle: a random bin of 16..63, in radians.
double push(const uint8_t* spectrum) { return spectrum[16 + platform::rand() % 48] * 5 * 0.0003125; }

}  // namespace

int32_t depthOf(double c) {
  // c = 1 exactly (a point straight ahead) would give 256, which does not fit the byte: the
  // point would lose its depth and show as blue 0 with a stray green bit. It stays at 255.
  return std::min(128 + static_cast<int32_t>(128 * c), 255);
}

int32_t pulse(const Settings& settings, const FrameData& audio, int32_t width) {
  if (settings.spherePulse == 0 || (settings.sphereVisible == 0 && settings.sphereOpaque == Clear)) return 0;
  int32_t sum = 0;
  for (int i = 16; i <= 84; ++i) sum += audio.spectrum[0][i] + audio.spectrum[1][i];
  // Pictures wider than 20480 pixels would divide by 0: they divide by 1.
  return sum / std::max(20480 / width, 1);
}

bool Frame::withinOutline(int32_t x, int32_t y) const {
  const double dx = x - W, dy = y - H;
  return std::sqrt(dx * dx + dy * dy) <= (2 * (U + H)) / 3;
}

void drawSphere(Layers& layers, const Frame& frame) {
  const double radius = 2.0 * (frame.H + frame.U) / 3;
  for (int32_t line = 0; line < frame.settings.sphereNumlines; ++line) {
    const int32_t n = platform::rand() % SpherePoints;
    drawLine(frame.canvas, frame.W, frame.H, spherePoint(layers, n, frame, radius));
    layers.glow[static_cast<size_t>(n)] = 255;
  }
  for (int32_t n = 0; n < SpherePoints; ++n) {
    double& a = layers.angleA[static_cast<size_t>(n)];
    double& b = layers.angleB[static_cast<size_t>(n)];
    b += push(frame.audio.spectrum[0]);
    a += push(frame.audio.spectrum[1]);
    if (a > 2 * Pi) a = 0;
    if (b > Pi) b = -Pi;
    const Point p = spherePoint(layers, n, frame, radius);
    const auto z = static_cast<uint32_t>(p.z);
    int32_t& glow = layers.glow[static_cast<size_t>(n)];
    uint32_t colour = z << 24 | z;
    if (glow > 0) {
      colour |= static_cast<uint32_t>(glow) << 8;
      glow = 7 * glow / 8;
    }
    plot(frame.canvas, p.x, p.y, colour, frame.settings.sphereFuzzy, SphereSuperStep);
  }
}

}  // namespace kestrin
