#pragma once
// Wembrook: three glowing balls driven by the low, middle and high spectrum bands circle the
// screen; 509 smaller glows chase them as a swarm, beats release bursts of falling sparks, and a
// dark spot is cut into the centre. Everything is drawn into a canvas that is magnified about
// the centre before the next frame, and the screen shows the average of the previous screen
// and the new canvas.
#include <array>
#include <cstdint>

#include "raster.h"
#include "visual_plugin.h"

namespace wembrook {

inline constexpr int PoolSize = 2130;
inline constexpr int Leaders = 3;        // pool 0, 1, 2: low, middle, high band
inline constexpr int TrailEnd = 512;     // pool 3 .. 511: the swarm
inline constexpr int SparkEnd = 1000;    // pool 512 .. 999: sparks
inline constexpr int CentreSpot = 2002;
inline constexpr int32_t SmallestSide = 20;  // pixels; smaller frames are not drawn

// A direction with the length it had before it was normalised (64-bit, as the heading keeps the
// sum of every offset it has seen).
struct Vec3 {
  double x = 0, y = 0, z = 0, length = 0;
  // Makes this b - a, normalised.
  void Between(double ax, double ay, double az, double bx, double by, double bz);
  // Divides by the length; a vector of length 0 has no direction and stays 0.
  void Normalise();
  // Restores the vector from before its last normalisation, adds d and normalises again.
  void Accumulate(double dx, double dy, double dz);
};

struct Particle {
  int32_t serial = 0;
  int32_t life = -2;          // frames; a spark lives while above 0
  int32_t r = 0, g = 0, b = 0;
  float size = 7.0f;          // glow radius at depth 0, pixels
  int32_t inertia = 1;        // 1: the heading keeps the sum of all offsets seen
  float vx = 0, vy = 0, vz = 0;
  float x = 0, y = 0, z = 0;  // x, y from the screen centre in pixels; z depth, + toward the viewer
  float tx = 0, ty = 0, tz = 0;
  float kx = 0, ky = 0, kz = 0;
  Vec3 heading, previousHeading, spareHeading;
  float d0 = 0, d1 = 0, d2 = 0;  // distances to the three leaders
};
// A pool particle with serial number `serial` (pool index + 1), on its circle.
Particle constructParticle(int32_t serial);
// The pool as the library loads: serials 1 .. 2130.
std::array<Particle, PoolSize> constructPool();

struct HslColor {
  uint32_t packed = 0;
  float h = 0, s = 0, l = 0;
};

// The spectrum beat detector: rises of two channel sums, averaged over the frames since both
// last fell together.
struct BeatDetector {
  int32_t previousLeft = 0, previousRight = 0;
  int64_t accumulator = 0, counter = 0;  // 64 bits: a steady tone adds to them without end
};

struct State {
  std::array<Particle, PoolSize> pool = constructPool();
  std::array<int32_t, SparkEnd> sparkRed{}, sparkGreen{}, sparkBlue{};  // by pool index

  PicGenric sprite;
  std::array<PicGenMini, 2> canvases;
  int drawing = 0;  // index of the canvas drawn into this frame
  int32_t lastWidth = 0, lastHeight = 0;

  uint32_t previousTime = 0;  // milliseconds of the last frame
  float timeScale = 0;        // ts: frame time in 1/40 s, at most 3
  int32_t envelopeLeft = 0, envelopeRight = 0;
  std::array<int32_t, 6> previousBands{};  // L1, R1, L2, R2, L3, R3 of the last frame
  std::array<float, 3> angleA{}, angleB{}; // leader angles, radians
  HslColor colour;
  float hueRate = 0.001f, saturationRate = 0.001f;
  int32_t cycleCounter = 400;
  int64_t sparkBudget = 0;  // frames of launching left
  BeatDetector beats;
  bool ready = false;  // the glow sprite exists
};

// Beat detector: 255 for a beat, else 0.
int32_t detectBeat(BeatDetector& detector, const FrameData& data);
// The HSL colour as 8-bit red, green and blue.
struct Rgb {
  int32_t r, g, b;
};
Rgb hslToRgb(float h, float s, float l);
// Colour cycle: new rates on the first frame, on beats and every 400 frames; returns this
// frame's spark colour (the conversion's red and blue exchanged).
Rgb advanceColourCycle(State& state, bool beat);

// The audio measures of a frame.
void updateEnvelopes(State& state, const FrameData& data);
// L1, R1, L2, R2, L3, R3 after the fall of 5 per frame.
std::array<float, 6> updateBands(State& state, const FrameData& data);

// Scene motion. Steer divides by the length of the offset to the target and Attract by the
// distances to the leaders: a particle exactly on its target does not move, and a leader exactly
// on the particle adds no pull.
struct Leader {
  float x, y, z;  // position before this frame's move
  float mass;
};
void Steer(Particle& particle, float a, float b, float timeScale);
void Attract(Particle& particle, const std::array<Leader, Leaders>& leaders);
void Reseed(Particle& particle, const Particle& predecessor, int32_t width, int32_t height);

// The zoom factor of a frame from its low band (L1 across, R1 down): 0.76 .. 0.93.
float zoomFactor(float band);
// One frame; frames under 20 x 20 pixels are not drawn. False when the canvases cannot be had.
bool renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data);

}  // namespace wembrook
