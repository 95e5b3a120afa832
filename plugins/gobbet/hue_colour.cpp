// Palette entries as hue, saturation and value on Gobbet's colour wheel, and back.
#include <algorithm>

#include "state.h"

namespace gobbet {

// Six segments of 255 fully saturated hues: red, yellow, green, cyan, blue, magenta, towards red.
void buildColourWheel(ColourWheel& wheel) {
  for (int k = 0; k < 255; ++k) {
    const WheelColour segments[6] = {{255, k, 0}, {255 - k, 255, 0}, {0, 255, k},
                                     {0, 255 - k, 255}, {k, 0, 255}, {255, 0, 255 - k}};
    for (int s = 0; s < 6; ++s) wheel[static_cast<size_t>(s) * 255 + k] = segments[s];
  }
}

HueColour toHueColour(const ColourWheel& wheel, uint32_t word) {
  const int32_t red = (word >> 16) & 0xFF, green = (word >> 8) & 0xFF, blue = word & 0xFF;
  const double v = std::max({red, green, blue}) / 255.0;
  if (v == 0) return {0, 0, 0};
  // Scaled so that the largest channel is 255; the smallest tells the whiteness.
  const double r = red / v, g = green / v, b = blue / v;
  const double s = 1 - std::min({r, g, b}) / 255;
  if (s == 0) return {0, 0, v};
  const int32_t pureRed = static_cast<int32_t>(255 - (255 - r) / s + 0.5);
  const int32_t pureGreen = static_cast<int32_t>(255 - (255 - g) / s + 0.5);
  const int32_t pureBlue = static_cast<int32_t>(255 - (255 - b) / s + 0.5);
  for (int32_t i = 0; i < WheelSize; ++i) {
    const WheelColour& w = wheel[static_cast<size_t>(i)];
    if (w.red == pureRed && w.green == pureGreen && w.blue == pureBlue) return {i, s, v};
  }
  return {0, s, v};
}

// Channels are not clamped: with a saturation below 0 or a value above 1 (loud treble) they
// leave 0..255 and spill into the neighbouring channels and the top byte, by design.
uint32_t toPixel(const ColourWheel& wheel, const HueColour& colour) {
  if (colour.v == 0) return 0;
  if (colour.s == 0) return static_cast<uint32_t>(static_cast<int32_t>(255 * colour.v)) * 0x010101u;
  const WheelColour& w = wheel[static_cast<size_t>(colour.hue)];
  const auto channel = [&](int32_t pure) {
    return static_cast<uint32_t>(static_cast<int32_t>((255 - colour.s * (255 - pure)) * colour.v));
  };
  return (((channel(w.red) << 8) | channel(w.green)) << 8) | channel(w.blue);
}

}  // namespace gobbet
