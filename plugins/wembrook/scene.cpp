// One Wembrook frame: audio, colours, sparks, the centre spot, the leaders and their swarm, all
// drawn into the drawing canvas, which is then zoomed into the other canvas and shown.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/runtime_random.h"
#include "state.h"

namespace wembrook {
namespace {

constexpr int LaunchesPerFrame = 10;
constexpr float LongestTimeScale = 3.0f;
constexpr double AngleStep = 0.05024;  // radians per frame at a full band

// Canvases of the frame's size; false when they cannot be had.
bool fitCanvases(State& state, int32_t width, int32_t height) {
  if (width == state.lastWidth && height == state.lastHeight && !state.canvases[0].empty()) return true;
  // Forgetting the size first makes a failed Create retry on the next frame: the frame size is at
  // least 20 here, so it cannot match 0.
  state.lastWidth = state.lastHeight = 0;
  if (state.canvases[0].Create(width, height) != 0 || state.canvases[1].Create(width, height) != 0) return false;
  state.drawing = 0;
  state.lastWidth = width;
  state.lastHeight = height;
  return true;
}

// A whole number from -180 to 180 times 0.025, so -4.5 to 4.5 pixels per unit of time scale on
// each axis.
float launchVelocity() { return static_cast<float>(platform::rand() % 361 - 180) * 0.025f; }

// Sparks: free particles launched from a random point or a leader, falling as they fade. The
// launch also takes leaders and swarm particles, which keep their roles.
void launchAndMoveSparks(State& state, const Rgb& sparkColour, uint32_t* canvas, int32_t width, int32_t height) {
  // Drawn once per frame, so sparks launched from the random point in one frame share it.
  const int32_t ex = platform::rand() % (width + 1), ey = platform::rand() % (height + 1);
  int launched = 0;
  for (int i = 0; i < SparkEnd; ++i) {
    Particle& p = state.pool[i];
    // Any slot with life below 1 is free, and low indices go first. Particles start at life -2, so
    // the first launch takes slots 0 to 9, the leaders among them.
    if (p.life < 1 && state.sparkBudget != 0 && launched < LaunchesPerFrame) {
      p.vx = launchVelocity();
      p.vy = launchVelocity();
      p.vz = launchVelocity();
      const int from = platform::rand() % 4;
      float px = static_cast<float>(ex), py = static_cast<float>(ey), pz = 0.0f;
      // One launch in four keeps the random point; values 1 to 3 pick leader 0 to 2. Leaders have
      // not yet made this frame's move, so sparks start where they were last drawn, unless the
      // leader itself was just relaunched.
      if (from > 0) {
        const Particle& leader = state.pool[from - 1];
        px = leader.x + static_cast<float>(width / 2);
        py = leader.y + static_cast<float>(height / 2);
        pz = leader.z;
      }
      p.x = px - static_cast<float>(width / 2);
      p.y = py - static_cast<float>(height / 2);
      p.z = pz;
      p.tx = p.x;
      p.ty = p.y;
      p.tz = p.z;
      p.size = 8.0f;
      state.sparkRed[i] = sparkColour.r;
      state.sparkGreen[i] = sparkColour.g;
      state.sparkBlue[i] = sparkColour.b;
      p.life = platform::rand() % 21 + 60;
      // For a leader or swarm slot this stops Steer from summing offsets: from now on it heads
      // straight for its current target.
      p.inertia = 0;
      ++launched;
    }
    // Relaunched slots below TrailEnd are moved and drawn by moveLeaders and moveTrail instead, so
    // moving them here would do it twice in a frame.
    if (i >= TrailEnd && p.life > 0) {
      const float ts = state.timeScale;
      p.x += p.vx * ts;
      p.y += p.vy * ts;
      p.z += p.vz * ts;
      --p.life;
      // Positive y is down, so this is gravity. With a time scale of at most 3 a step adds up to
      // 0.21, which keeps the falling speed under about 6.21.
      if (p.vy < 6.0f) p.vy += ts * 0.07f;
      // 0.0125 is 1/80: a spark launched with life 80 first shows at 79/80 of its colour and
      // reaches black at life 0. Scaling the stored launch colour, not p.r, keeps the fade linear.
      const float fade = static_cast<float>(p.life) * 0.0125f;
      p.r = static_cast<int32_t>(fade * static_cast<float>(state.sparkRed[i]));
      p.g = static_cast<int32_t>(fade * static_cast<float>(state.sparkGreen[i]));
      p.b = static_cast<int32_t>(fade * static_cast<float>(state.sparkBlue[i]));
      AddGlow(p, state.sprite, canvas, width, height, width);
    }
  }
}

// The three leaders circle on paths whose speed follows their band; returns where they were
// before this frame's move and their masses, for the swarm.
std::array<Leader, Leaders> moveLeaders(State& state, const std::array<float, 6>& bands, uint32_t* canvas,
                                        int32_t width, int32_t height) {
  std::array<Leader, Leaders> before;
  const float envelopes = static_cast<float>(state.envelopeLeft + state.envelopeRight);
  for (int n = 0; n < Leaders; ++n) {
    Particle& leader = state.pool[n];
    // Adding 1 keeps a leader turning in silence. At 255 a full circle takes about 125 frames,
    // whatever the frame time.
    const int32_t lc = std::min(255, static_cast<int32_t>(bands[2 * n] + 1.0f));
    const int32_t rc = std::min(255, static_cast<int32_t>(bands[2 * n + 1] + 1.0f));
    state.angleA[n] = static_cast<float>(state.angleA[n] + lc / 255.0 * AngleStep);
    state.angleB[n] = static_cast<float>(state.angleB[n] + rc / 255.0 * AngleStep);
    // The middle leader runs mirrored across the screen. Both forms span 0 to 2, so sx covers 0 to
    // the full width.
    const double across = n == 1 ? 1.0 - std::sin(state.angleA[n]) : std::sin(state.angleA[n]) + 1.0;
    const auto sx = static_cast<float>(across * width / 2);
    const auto sy = static_cast<float>((std::cos(state.angleB[n]) + 1.0) * height / 2);
    const auto z = static_cast<float>(envelopes * 0.5 * std::sin(state.angleA[n]));
    // Taken before Steer changes the position. The mass grows with the square of loudness, from (1
    // + 1)^2 = 4 to (255 + 255)^2 = 260100.
    before[n] = {leader.x, leader.y, leader.z, static_cast<float>((lc + rc) * (lc + rc))};
    leader.tx = sx - static_cast<float>(width >> 1);
    leader.ty = sy - static_cast<float>(height >> 1);
    leader.tz = z;
    Steer(leader, static_cast<float>(lc), static_cast<float>(rc), state.timeScale);
  }
  // These can pass 255: two bands of 518.459 give 345. AddGlow brings them back to 255 when it
  // draws.
  const int32_t third[3] = {static_cast<int32_t>((bands[0] + bands[1]) * 0.3333333333333333),
                            static_cast<int32_t>((bands[2] + bands[3]) * 0.3333333333333333),
                            static_cast<int32_t>((bands[4] + bands[5]) * 0.3333333333333333)};
  const Rgb colours[Leaders] = {{third[0], 80, 10}, {10, third[1], 80}, {10, 80, third[2]}};
  for (int n = 0; n < Leaders; ++n) {
    Particle& leader = state.pool[n];
    leader.size = static_cast<float>(envelopes * 0.06666666666666667 + 1.0);
    leader.r = colours[n].r;
    leader.g = colours[n].g;
    leader.b = colours[n].b;
  }
  for (int n = 0; n < Leaders; ++n) AddGlow(state.pool[n], state.sprite, canvas, width, height, width);
  return before;
}

// The order within the loop matters: Attract sets the target and the leader distances, Reseed may
// replace that target, and Steer then moves along it and shades by those distances. Each
// predecessor has already moved this frame; for the first swarm particle it is leader 2.
void moveTrail(State& state, const std::array<Leader, Leaders>& leaders, uint32_t* canvas, int32_t width,
               int32_t height) {
  const auto a = static_cast<float>(state.envelopeLeft * 1.5), b = static_cast<float>(state.envelopeRight * 1.5);
  for (int k = Leaders; k < TrailEnd; ++k) {
    Particle& p = state.pool[k];
    Attract(p, leaders);
    Reseed(p, state.pool[k - 1], width, height);
    Steer(p, a, b, state.timeScale);
    p.size = 7.0f;
    AddGlow(p, state.sprite, canvas, width, height, width);
  }
}

}  // namespace

// A band of 0 gives 0.76 + 0.13 = 0.89; from a band of about 44 upward the lower limit 0.76 holds.
float zoomFactor(float band) { return std::clamp((256.0f - band) * 0.00296875f + 0.13f, 0.76f, 0.93f); }

bool renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data) {
  if (width < SmallestSide || height < SmallestSide) return true;
  if (!fitCanvases(state, width, height)) return false;

  const int32_t beat = detectBeat(state.beats, data);
  // Widening to 64 bits before subtracting keeps the difference of the unsigned times from
  // wrapping, and a clock that steps back still gives a positive time. A 40 ms frame gives a scale
  // of 1; 120 ms or more gives 3.
  const int64_t elapsed = std::llabs(int64_t{data.milliseconds} - int64_t{state.previousTime});
  state.timeScale = std::min(static_cast<float>(elapsed) * 0.025f, LongestTimeScale);
  updateEnvelopes(state, data);
  const std::array<float, 6> bands = updateBands(state, data);
  const Rgb sparkColour = advanceColourCycle(state, beat != 0);
  // A beat is 255 and so adds 765; after the decrement below, a single beat from an empty budget
  // allows 764 launching frames.
  state.sparkBudget += 3 * beat;
  if (state.sparkBudget != 0) --state.sparkBudget;

  uint32_t* canvas = state.canvases[state.drawing].pixels();
  launchAndMoveSparks(state, sparkColour, canvas, width, height);

  Particle& spot = state.pool[CentreSpot];
  spot.r = spot.g = spot.b = 255;
  spot.size = 11.0f;
  spot.x = spot.y = spot.z = 0.0f;
  // Cut before the leaders and swarm are drawn, so it darkens the carried-over picture and the
  // sparks but not their fresh light.
  SubtractGlow(spot, state.sprite, canvas, width, height, width);

  const std::array<Leader, Leaders> leaders = moveLeaders(state, bands, canvas, width, height);
  moveTrail(state, leaders, canvas, width, height);
  state.previousTime = data.milliseconds;

  // More bass, a stronger zoom: the picture streams outward by 1/0.93 .. 1/0.76 per frame.
  const int next = 1 - state.drawing;
  // The zoom overwrites the other canvas, which becomes the background of the next frame once the
  // index is switched; the screen gets this frame's canvas unzoomed.
  ZoomCanvas(zoomFactor(bands[0]), zoomFactor(bands[1]), state.canvases[next].pixels(), canvas, width, height, width);
  PresentCanvas(pixels, pitch, canvas, width, height);
  state.drawing = next;
  return true;
}

}  // namespace wembrook
