#pragma once
// Pictures being drawn: colour channels and grey levels as floats 0 … 1 (values outside are
// clamped only when the picture is turned into pixel words), row 0 at the top.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pictures {

const float Pi = 3.14159265358979f;
const float TwoPi = 6.28318530717959f;

inline float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }
inline float smoothstep(float edge0, float edge1, float v) {
  const float t = clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}
// Coordinate on a picture that repeats every `size` pixels.
inline int wrap(int v, int size) {
  const int m = v % size;
  return m < 0 ? m + size : m;
}

struct Colour {
  float r = 0, g = 0, b = 0;
};
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator*(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Colour mix(Colour a, Colour b, float t) {
  return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t)};
}
// 0xRRGGBB written as a colour.
inline Colour rgb(uint32_t hex) {
  return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f};
}
// Hue 0 … 1 around the colour circle (red, yellow, green, cyan, blue, magenta), full saturation
// and value.
Colour hueColour(float hue);
// A colour from a ramp of (position, colour) stops at t, positions ascending.
struct ColourStop {
  float at;
  Colour colour;
};
Colour ramp(const std::vector<ColourStop>& stops, float t);

inline uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }
inline uint32_t toWord(Colour c) {
  return static_cast<uint32_t>(toByte(c.r)) << 16 | static_cast<uint32_t>(toByte(c.g)) << 8 |
         toByte(c.b);
}

struct ColourImage {
  int width, height;
  std::vector<Colour> pixels;
  ColourImage(int w, int h, Colour fill = {}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Colour& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  const Colour& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  std::vector<uint32_t> words() const;
};

struct GreyImage {
  int width, height;
  std::vector<float> values;
  GreyImage(int w, int h, float fill = 0) : width(w), height(h), values(size_t(w) * h, fill) {}
  float& at(int x, int y) { return values[size_t(y) * width + x]; }
  float at(int x, int y) const { return values[size_t(y) * width + x]; }
  // Grey in all three channels.
  std::vector<uint32_t> words() const;
};

// Share of a pixel covered by a shape at signed distance d from its edge (negative inside), for
// an edge softened over `soft` pixels.
inline float coverage(float d, float soft = 1.0f) { return clamp01(0.5f - d / soft); }

struct Segment {
  float ax, ay, bx, by;
};

// For every pixel the distance to the nearest of a set of segments, filled in only within
// `reach` pixels of each (farther pixels keep `reach`). With `wraps` the picture repeats, so a
// segment leaving one edge continues at the other.
class DistanceField {
 public:
  DistanceField(int width, int height, float reach, bool wraps = false);
  void add(const Segment& s);
  void add(const std::vector<Segment>& segments) {
    for (const Segment& s : segments) add(s);
  }
  float at(int x, int y) const { return distances_[size_t(y) * width_ + x]; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  float reach_;
  bool wraps_;
  std::vector<float> distances_;
};

}  // namespace pictures
