// The red and the green ring: 1250 points each, turning around the sphere.
#include <cmath>
#include <numbers>

#include "platform/runtime_random.h"
#include "state.h"

namespace kestrin {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr int32_t RingSuperStep = 2;

// Each point runs along its ring by a random 1..20 steps of 0.005, coming round at pi.
void advanceAlongRing(double& b) {
  b += (platform::rand() % 20 + 1) * 0.005;
  if (b > Pi) b = -Pi;
}

// A ring point of depth z whose colour is z in the channel at `shift`. Behind the sphere (depth
// 127 or less, within its outline) it is hidden by an opaque sphere and halved by a translucent one.
void plotRingPoint(const Frame& frame, int32_t x, int32_t y, int32_t z, int shift, int32_t splat) {
  auto channel = static_cast<uint32_t>(z);
  if (frame.settings.sphereOpaque != Clear && z <= 127 && frame.withinOutline(x, y)) {
    if (frame.settings.sphereOpaque == Opaque) return;
    channel /= 2;
  }
  plot(frame.canvas, x, y, static_cast<uint32_t>(z) << 24 | channel << shift, splat, RingSuperStep);
}

}  // namespace

void drawRings(Layers& layers, const Frame& frame) {
  const Settings& settings = frame.settings;
  const int32_t W = frame.W, H = frame.H;
  if (settings.ringsRedVisible != 0) {
    for (int32_t n = RedRingFirst; n < GreenRingFirst; ++n) {
      double& a = layers.angleA[static_cast<size_t>(n)];
      double& b = layers.angleB[static_cast<size_t>(n)];
      a -= 0.005;
      if (a < 0) a = 2 * Pi;
      advanceAlongRing(b);
      plotRingPoint(frame, W + static_cast<int32_t>(H * std::cos(b)), H - static_cast<int32_t>(H * std::cos(a) * std::sin(b)),
                    depthOf(std::sin(a) * std::sin(b)), 16, settings.ringsRedFuzzy);
    }
  }
  if (settings.ringsGreenVisible != 0) {
    for (int32_t n = GreenRingFirst; n < PointCount; ++n) {
      double& a = layers.angleA[static_cast<size_t>(n)];
      double& b = layers.angleB[static_cast<size_t>(n)];
      a += 0.007;  // never wrapped: the angle only grows
      advanceAlongRing(b);
      plotRingPoint(frame, W + static_cast<int32_t>(H * std::sin(a) * std::sin(b)), H - static_cast<int32_t>(H * std::cos(b)),
                    depthOf(std::cos(a) * std::sin(b)), 8, settings.ringsGreenFuzzy);
    }
  }
}

}  // namespace kestrin
