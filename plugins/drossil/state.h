#pragma once
// Drossil: 1200 glowing particles in a box seen in perspective. They fall, push each other apart
// through a coarse force grid and run through a 30-second colour cycle; late in the cycle they
// leap on the beat that a tempo tracker predicts and are drawn toward a central column. The
// picture is cleared every frame and the particles drawn far to near as additive glows with
// trails, each darkening what lies behind it.
#include <array>
#include <cstdint>
#include <vector>

#include "visual_plugin.h"

namespace drossil {

inline constexpr int ParticleCount = 1200;
inline constexpr float BoxEdge = 0.945f;  // the box is -0.945 .. 0.945 on each axis

struct Particle {
  float x, y, z;     // y grows downward, z away from the viewer
  float vx, vy, vz;  // units per second
  float px, py;      // last frame's screen point, -1 .. 1 across the picture
  float phase;       // 0 <= phase < 1: place in the colour and behaviour cycle
};

// 21 x 21 x 21 points at -1 + 0.1 k on each axis, each a force vector; z varies fastest.
struct ForceGrid {
  static constexpr int Points = 21;
  std::array<float, Points * Points * Points * 3> vectors{};
  float* at(int i, int j, int k) { return &vectors[((i * Points + j) * Points + k) * 3]; }
  const float* at(int i, int j, int k) const { return &vectors[((i * Points + j) * Points + k) * 3]; }
};

// A few minutes of frame times (ms) and spectrum energies, newest first.
struct TempoTracker {
  static constexpr int Length = 5000;
  std::array<int32_t, Length> times{}, energies{};
};
struct Tempo {
  int32_t period = 1000;  // ms
  int32_t phase = 0;      // ms since the last predicted beat
};

// 128 x 128 texels, one byte each: the glow (0 .. 253, a soft disc) and its shadow (3 .. 255).
// Each glow row is lit (above 0) from column litFirst to litLast only; first > last when dark.
struct Sprites {
  static constexpr int Side = 128;
  std::array<uint8_t, Side * Side> glow{}, shadow{};
  std::array<int32_t, Side> litFirst{}, litLast{};
};

// One sprite drawn over a rectangle of the picture (sprites.h).
struct Stamp {
  const Sprites* sprites;
  bool adds;              // glow: add colour x texel / 256; shadow: multiply by texel / 256
  uint32_t colour;        // glow colour, 0x00RRGGBB
  int32_t firstColumn, lastColumn, firstRow, lastRow;  // inside the picture, inclusive
  int64_t u, uStep, v, vStep;  // texel position at firstColumn / firstRow, 16.16
};

struct State {
  std::array<Particle, ParticleCount> particles{};
  ForceGrid grid;
  TempoTracker tracker;
  Sprites sprites;
  uint32_t lastClock = 0;  // millisecond clock mod 1000 of the last frame; 0 before the first
  bool initialised = false;
  std::vector<Stamp> stamps;  // this frame's, far to near
};

// initialise: sprites, the generator seeded with `seconds`, the particles and the tracker.
void start(State& state, uint32_t seconds);
// One frame, with the millisecond clock read by the caller.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data, uint32_t millisecondClock);
// Milliseconds since the last frame from the clock mod 1000: 1 on the first, at most 200.
int32_t frameMilliseconds(uint32_t& lastClock, uint32_t millisecondClock);

// TempoTracker: records the frame's energy and finds the period and phase that explain the
// history best.
void recordFrame(TempoTracker& tracker, const FrameData& data);
Tempo findTempo(const TempoTracker& tracker);
// The beat envelope: 1 - phase / period after an 80 ms lead, at least 0.3.
float beatEnvelope(Tempo tempo);

// Behaviour: the colour cycle, friction, leaps, the pull to the column and falling.
void behave(Particle& particle, float dt, float envelope);
// ForceGrid: every particle's repulsion deposited (sign +1) or taken out (-1).
void deposit(ForceGrid& grid, const Particle& particle, float sign);
void rebuildGrid(ForceGrid& grid, const std::array<Particle, ParticleCount>& particles);
// Field forces on one particle from the others, then the walls.
void applyField(ForceGrid& grid, Particle& particle, float dt);
// Integration: velocities limited to -20 .. 20, then the step.
void integrate(Particle& particle, float dt);

// Far to near: the depth comparison trunc((z_b - z_a) x 1024) calls particles less than 1/1024
// apart equal; the sort orders them by exact depth, one of the orders that comparison allows.
int32_t depthComparison(const Particle& a, const Particle& b);
void sortFarToNear(std::array<Particle, ParticleCount>& particles);

// ParticleHue and the particle's colour for its phase, 0x00RRGGBB.
uint32_t particleHue(float a);
uint32_t particleColour(float phase);

void buildSprites(Sprites& sprites);
// Clears the picture and draws every particle far to near (shadow, then the glow trail); moves
// each particle's screen point.
void drawParticles(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
// Clears the picture and applies the stamps in order, rows in bands over `threads` threads. The
// picture is the same for any thread count.
void stampPicture(const std::vector<Stamp>& stamps, uint32_t* pixels, int32_t width, int32_t height,
                  int32_t pitch, int threads);

}  // namespace drossil
