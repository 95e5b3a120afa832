#pragma once
// Kestrin: a sphere of 2500 points with optional lines from its centre, a red and a green ring of
// 1250 points each turning around it, and 1120 drifting dots, all pushed along by the spectrum.
// Every point carries a depth in the top byte of its pixel and is written only over farther ones,
// so the sphere can hide what lies behind it. The picture is never cleared: the engine's
// after-effect fades old points, depth bytes included.
#include <array>
#include <cstdint>
#include <string>

#include "platform/pixel_view.h"
#include "settings.h"
#include "visual_plugin.h"

namespace kestrin {

inline constexpr int32_t RedRingFirst = 2500, GreenRingFirst = 3750, PointCount = 5000;
inline constexpr int32_t DotCount = 1120;

// ---- plot.cpp ----

struct Canvas : platform::PixelView {
  bool inside(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
  uint32_t& at(int32_t x, int32_t y) const { return pixels[static_cast<ptrdiff_t>(y) * pitch + x]; }
  // The depth rule: written only where the pixel's depth byte is below the colour's.
  bool passes(int32_t x, int32_t y, uint32_t colour) const { return (at(x, y) >> 24) < (colour >> 24); }
  void plotIfNearer(int32_t x, int32_t y, uint32_t colour) const {
    if (inside(x, y) && passes(x, y, colour)) at(x, y) = colour;
  }
};

// Plots a point of colour P (depth D in the top byte) as one pixel, a 21-pixel diamond of
// darker, farther copies, or a 181-pixel "super" splat of ten rings whose depth falls by
// `superStep` per ring (5 for sphere points, 2 for ring points). Splats start only where the
// centre is in the picture and nearer than what is there.
void plot(const Canvas& canvas, int32_t x, int32_t y, uint32_t colour, int32_t splat, int32_t superStep);

// ---- layers: sphere.cpp, rings.cpp, dots.cpp ----

// The depth byte of a point: 128 + trunc(128 x c) for c in -1..1, at most 255.
int32_t depthOf(double c);

struct Layers {
  std::array<double, PointCount> angleA{}, angleB{};  // sphere 0..2499, red ring, green ring
  std::array<int32_t, SpherePoints> glow{};          // green of a sphere point after a line, 255 -> 0
  std::array<int32_t, DotCount> dotX{}, dotY{};
  std::array<uint16_t, 3> dotColour{};  // red, green, blue, 0..255
};

// Where the sphere sits this frame: centre (W, H) = half the picture, U the spectrum's swell.
struct Frame {
  const Canvas& canvas;
  const FrameData& audio;
  const Settings& settings;
  int32_t W, H, U;

  // The sphere test: whether a point at (x, y) lies within the sphere's outline on the screen.
  bool withinOutline(int32_t x, int32_t y) const;
};

// U: the spectrum of bins 16..84 per 20480 / width pixels when "sphere_pulse" is on and the
// sphere is visible or opaque; otherwise 0.
int32_t pulse(const Settings& settings, const FrameData& audio, int32_t width);
void drawSphere(Layers& layers, const Frame& frame);
void drawRings(Layers& layers, const Frame& frame);
void drawDots(Layers& layers, const Frame& frame);

// ---- frame.cpp ----

// Everything Kestrin keeps between calls.
struct State {
  std::string settingsPath;  // empty until loadSettings; kept whole, however long
  Settings settings;
  Layers layers;
  bool initialised = false;
  HostQuery* query = nullptr;  // stored, not used
};

// Re-reads the settings (and writes them back) when a path is known.
void rereadSettings(State& state);
// Only the first call: every angle, glow and dot position 0, then the settings.
void start(State& state);
// Sphere and lines, red ring, green ring, dots, in that order.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame);

}  // namespace kestrin
