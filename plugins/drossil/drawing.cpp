// Drawing: each particle's colour from its phase, the far-to-near order, and the stamps: a
// shadow that darkens what lies behind the particle, then a glow at its screen point, half-way
// back and at last frame's point.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/row_bands.h"
#include "sprites.h"
#include "state.h"

namespace drossil {
namespace {

constexpr int MinimumBandRows = 32;
constexpr int StripesPerThread = 8;

uint32_t pack(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(std::min(r, 255) << 16 | std::min(g, 255) << 8 | std::min(b, 255));
}
int32_t red(uint32_t c) { return c >> 16 & 255; }
int32_t green(uint32_t c) { return c >> 8 & 255; }
int32_t blue(uint32_t c) { return c & 255; }

// Each channel times `factor`, truncated.
uint32_t fade(uint32_t c, float factor) {
  const auto scale = [factor](int32_t v) { return static_cast<int32_t>(static_cast<float>(v) * factor); };
  return pack(scale(red(c)), scale(green(c)), scale(blue(c)));
}

}  // namespace

uint32_t particleHue(float a) {
  const float w = std::fabs(a + 1.0f);
  const float f = (w - std::floor(w)) * 3.0f;
  const int segment = std::min(static_cast<int>(f), 2);
  const float d = f - static_cast<float>(segment);
  const float rise = std::min(1.0f, std::max(0.0f, 1.5f * d));
  const float fall = std::min(1.0f, std::max(0.0f, 1.5f * (1.0f - d)));
  const auto level = [](float v) { return static_cast<int32_t>(255.0f * v); };
  switch (segment) {
    case 0: return pack(level(fall), level(rise), 0);
    case 1: return pack(0, level(fall), level(rise));
    default: return pack(level(rise), 0, level(fall));
  }
}

uint32_t particleColour(float h) {
  uint32_t c;
  if (h < 0.25f) {  // blue flashing to white as a cycle begins
    const auto white = static_cast<int32_t>(255.0f * (0.25f - h) * 4.0f);
    const uint32_t hue = particleHue(0.6f);
    c = pack(red(hue) + white, green(hue) + white, blue(hue) + white);
  } else if (h < 0.5f) {  // violet fading to black
    c = fade(particleHue(0.7f), (0.5f - h) * 4.0f);
  } else if (h < 0.7f) {
    c = fade(particleHue(0.5f - (h - 0.5f) / 2.0f), (h - 0.5f) * 4.0f);
  } else {
    c = particleHue(1.0f - h);
  }
  return pack(red(c) * 255 / 256, green(c) * 255 / 256, blue(c) * 255 / 256);
}

int32_t depthComparison(const Particle& a, const Particle& b) {
  return static_cast<int32_t>((b.z - a.z) * 1024.0f);
}

void sortFarToNear(std::array<Particle, ParticleCount>& particles) {
  // A comparison that calls particles 1/1024 apart equal is not transitive, and std::sort may run
  // past the array with one; exact depth gives an order that it allows.
  std::stable_sort(particles.begin(), particles.end(), [](const Particle& a, const Particle& b) { return a.z > b.z; });
}

void drawParticles(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  // The stamps are planned in order first; the rows are then worked in bands, each band applying
  // every stamp in the same order, so the picture does not depend on the thread count.
  std::vector<Stamp>& stamps = state.stamps;
  stamps.clear();
  const auto add = [&](float x, float y, float size, bool adds, uint32_t colour) {
    Stamp stamp{&state.sprites, adds, colour, 0, 0, 0, 0, 0, 0, 0, 0};
    if (planStamp(x, y, size, width, height, stamp)) stamps.push_back(stamp);
  };
  for (Particle& p : state.particles) {
    const float k = 2.0f / (1.1f * p.z + 3.3f);
    const float size = 0.16f * k;
    const float x = 1.4f * k * p.x, y = 1.2f * k * p.y;
    const float midX = (x + p.px) / 2.0f, midY = (y + p.py) / 2.0f;
    const uint32_t colour = particleColour(p.phase);
    const uint32_t glow = pack(red(colour) * 85 / 256, green(colour) * 85 / 256, blue(colour) * 85 / 256);
    add(midX, midY, size, false, 0);
    add(x, y, size, true, glow);
    add(midX, midY, size, true, glow);
    add(p.px, p.py, size, true, glow);
    p.px = x;
    p.py = y;
  }
  stampPicture(stamps, pixels, width, height, pitch, platform::processorCount());
}

void stampPicture(const std::vector<Stamp>& stamps, uint32_t* pixels, int32_t width, int32_t height,
                  int32_t pitch, int threads) {
  // The particles crowd where they fall, so halves of the picture are not equal work: each
  // thread takes every threads-th stripe of rows instead, a few stripes each. A stamp across
  // two stripes is set up twice; stripes much taller than a stamp keep that rare.
  threads = std::max(1, std::min(threads, height / MinimumBandRows));
  const int32_t stripeRows = std::max(MinimumBandRows, height / (threads * StripesPerThread));
  const int32_t stripes = (height + stripeRows - 1) / stripeRows;
  platform::forEachRowBand(threads, threads, 1, [&](int32_t firstThread, int32_t endThread) {
    StampScratch scratch;
    for (int32_t thread = firstThread; thread < endThread; ++thread)
      for (int32_t stripe = thread; stripe < stripes; stripe += threads) {
        const int32_t first = stripe * stripeRows, end = std::min(height, first + stripeRows);
        for (int32_t row = first; row < end; ++row)
          std::fill_n(pixels + static_cast<ptrdiff_t>(row) * pitch, width, 0u);
        for (const Stamp& stamp : stamps) applyStamp(stamp, pixels, pitch, first, end, scratch);
      }
  });
}

}  // namespace drossil
