/*
 * Computes hue and ramp colours, packs float pictures into 0x00RRGGBB words and builds distance
 * fields for line drawing. A field starts filled with its reach and each added segment can only
 * lower values, so the order of adding does not matter.
 */
#include "raster.h"

namespace pictures {

// Each channel falls off from its own centre on a circle of length 6. Hue 0.5 gives h = 3: red is
// 3 away and gets 0, green and blue are 1 away and get 1, making cyan.
Colour hueColour(float hue) {
  const float h = (hue - std::floor(hue)) * 6;
  const auto channel = [h](float centre) {
    float d = std::fabs(h - centre);
    d = std::min(d, 6 - d);
    return clamp01(2 - d);
  };
  return {channel(0), channel(2), channel(4)};
}

// Needs at least one stop. Where two stops share a position, smaller t has already returned, so
// the division never meets a zero span.
Colour ramp(const std::vector<ColourStop>& stops, float t) {
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t < stops[i].at)
      return mix(stops[i - 1].colour, stops[i].colour,
                 (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
  return stops.back().colour;
}

std::vector<uint32_t> ColourImage::words() const {
  std::vector<uint32_t> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) out[i] = toWord(pixels[i]);
  return out;
}

std::vector<uint32_t> GreyImage::words() const {
  std::vector<uint32_t> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) out[i] = toByte(values[i]) * 0x010101u;
  return out;
}

namespace {

// Shortest distance from (px, py) to the segment from (ax, ay) to (bx, by).
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float lengthSquared = dx * dx + dy * dy;
  // A segment of zero length counts as its start point.
  float t = lengthSquared > 0 ? ((px - ax) * dx + (py - ay) * dy) / lengthSquared : 0;
  t = clamp01(t);
  const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

DistanceField::DistanceField(int width, int height, float reach, bool wraps)
    : width_(width), height_(height), reach_(reach), wraps_(wraps),
      distances_(size_t(width) * height, reach) {}

void DistanceField::add(const Segment& s) {
  int x0 = static_cast<int>(std::floor(std::min(s.ax, s.bx) - reach_));
  int x1 = static_cast<int>(std::ceil(std::max(s.ax, s.bx) + reach_));
  int y0 = static_cast<int>(std::floor(std::min(s.ay, s.by) - reach_));
  int y1 = static_cast<int>(std::ceil(std::max(s.ay, s.by) + reach_));
  if (!wraps_) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
  }
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // The distance uses the unwrapped x and y, only the storage wraps: at width 256, x = -1
      // lands in column 255.
      float& kept = distances_[size_t(wrap(y, height_)) * width_ + wrap(x, width_)];
      kept = std::min(kept, segmentDistance(float(x), float(y), s.ax, s.ay, s.bx, s.by));
    }
}

}  // namespace pictures
