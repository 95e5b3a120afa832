// The colour cycle: a dark HSL colour whose hue and saturation drift at rates drawn anew on
// beats and every 400 frames; it colours the sparks.
#include "platform/runtime_random.h"
#include "state.h"

namespace wembrook {
namespace {

constexpr int32_t CycleFrames = 400;
constexpr float Lightness = 0.13f;

// A rate between -0.01 and 0.01 per frame.
float drawRate() { return static_cast<float>(platform::rand() % 721 - 360) / 36000.0f; }

float channel(float p, float q, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (6.0f * t < 1.0f) return p + (q - p) * 6.0f * t;
  if (2.0f * t < 1.0f) return q;
  if (3.0f * t < 2.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

}  // namespace

Rgb hslToRgb(float h, float s, float l) {
  if (s == 0.0f) {
    const auto grey = static_cast<int32_t>(255.0f * l);
    return {grey, grey, grey};
  }
  const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float p = 2.0f * l - q;
  const auto level = [](float v) { return static_cast<int32_t>(255.0f * v); };
  return {level(channel(p, q, h + 1.0f / 3.0f)), level(channel(p, q, h)), level(channel(p, q, h - 1.0f / 3.0f))};
}

Rgb advanceColourCycle(State& state, bool beat) {
  if (state.cycleCounter == CycleFrames || beat) {
    state.hueRate = drawRate();
    state.saturationRate = drawRate();
    state.cycleCounter = 0;
  }
  ++state.cycleCounter;
  HslColor& c = state.colour;
  c.l = Lightness;
  c.h += state.hueRate;
  c.s += state.saturationRate;
  if (c.h >= 1.0f) c.h -= 1.0f;
  if (c.s >= 1.0f) state.saturationRate = -state.saturationRate;
  if (c.h <= 0.0f) c.h += 1.0f;
  if (c.s <= 0.0f) state.saturationRate = -state.saturationRate;
  const Rgb rgb = hslToRgb(c.h, c.s, c.l);
  c.packed = static_cast<uint32_t>(rgb.r & 255) << 16 | static_cast<uint32_t>(rgb.g & 255) << 8 | (rgb.b & 255);
  return {rgb.b, rgb.g, rgb.r};  // red and blue exchanged
}

}  // namespace wembrook
