// Grambel's stars: the random walk, its rotation and the light each star adds.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/runtime_random.h"
#include "state.h"

namespace grambel {
namespace {

constexpr double DegreesToRadians = 0.017453292519943295;

// Adds `amount` to the current channel of a pixel unless that would take it past 253.
inline void addLight(uint32_t& pixel, int32_t amount, int shift) {
  const int32_t channel = static_cast<int32_t>((pixel >> shift) & 0xFF);
  // With amount 2, a channel at 251 becomes 253 and one at 252 stays. The sum never reaches 256,
  // so nothing carries into the next channel.
  if (channel >= 254 - amount) return;
  pixel += static_cast<uint32_t>(amount) << shift;
}

// Lights the 3 x 3 block whose top-left pixel is (x, y): g, g + 1, g on each row.
void lightBlock(uint32_t* pixels, int32_t pitch, int32_t x, int32_t y, int32_t g, int shift) {
  // Nothing is clipped here: the caller must make sure that x + 2 and y + 2 are still inside the
  // frame.
  for (int row = 0; row < 3; ++row) {
    uint32_t* p = pixels + static_cast<ptrdiff_t>(y + row) * pitch + x;
    addLight(p[0], g, shift);
    addLight(p[1], g + 1, shift);
    addLight(p[2], g, shift);
  }
}

void rotateStars(State& state) {
  const double tilt = state.tiltAngle * DegreesToRadians;
  const double spin = state.spinAngle * DegreesToRadians;
  const float sinTilt = static_cast<float>(std::sin(tilt));
  const float cosTilt = static_cast<float>(std::cos(tilt));
  const float sinSpin = static_cast<float>(std::sin(spin));
  const float cosSpin = static_cast<float>(std::cos(spin));
  // Starts from the walk position each time, so rounding errors do not build up over the frames.
  // With both angles 0, h is walkZ, which gives rotX = walkZ and rotY = -walkX.
  for (Star& s : state.Stars) {
    const float h = sinTilt * s.walkY + cosTilt * s.walkZ;
    s.rotZ = sinTilt * s.walkZ - cosTilt * s.walkY;
    s.rotX = sinSpin * s.walkX + cosSpin * h;
    s.rotY = sinSpin * h - cosSpin * s.walkX;
  }
}

}  // namespace

void layOutWalk(State& state) {
  int x = 0, y = 0, z = 0;
  // x, y and z carry over from star to star, so each star lies one unit step from the one before,
  // and the first is already one step off the origin.
  for (Star& star : state.Stars) {
    switch (platform::rand() % 6) {
      case 0: ++x; break;
      case 1: --x; break;
      case 2: ++y; break;
      case 3: --y; break;
      case 4: ++z; break;
      case 5: --z; break;
    }
    star.walkX = static_cast<float>(x);
    star.walkY = static_cast<float>(y);
    star.walkZ = static_cast<float>(z);
  }
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame) {
  int32_t bassSum = 0, trebleSum = 0;
  for (int c = 0; c < AudioChannels; ++c) {
    for (int i = 0; i <= 4; ++i) bassSum += frame.spectrum[c][i];
    for (int i = 19; i <= 79; ++i) trebleSum += frame.spectrum[c][i];
  }
  const float bassTenth = static_cast<float>(bassSum * 0.1);
  const int32_t bassLevel = static_cast<int32_t>(bassTenth * 1.2);
  // The factor is 1 / 122, for 61 bins in two channels, so this is four times the mean bin,
  // truncated: all bins at 60 give 239.
  const int32_t trebleLevel = static_cast<int32_t>(trebleSum * 0.008196721 * 4);

  // Advances on each frame above the limit, not once per beat, and before drawing, so the first
  // loud frame is already green.
  if (bassLevel > 40) state.colourChannel = (state.colourChannel + 1) % 3;
  int32_t step = bassLevel * trebleLevel;
  if (step > 2) step = 2;
  // Silence in either band makes the product 0, and the stars still have to give some light.
  if (step == 0) step = 1;

  // Uses the angles as the last frame left them; the advance below shows in the next frame.
  rotateStars(state);

  state.spinAngle = static_cast<float>(state.spinAngle + trebleLevel * 0.125);
  state.tiltAngle = static_cast<float>(state.tiltAngle + 2.45);
  // One subtraction is enough, as byte-sized bins keep the treble's advance below 128 degrees a
  // frame.
  if (state.spinAngle > 360) state.spinAngle -= 360;
  if (state.tiltAngle > 360) state.tiltAngle -= 360;

  // Zooming starts above bass level 50: level 72 gives 1.44.
  double zoom = bassLevel * 0.02;
  if (zoom < 1.0) zoom = 1.0;
  for (Star& s : state.Stars) {
    // The inner cast drops the fraction before zooming: 3.7 at 1.44 becomes 3, then 4, not 5.
    s.screenX = static_cast<int32_t>(static_cast<int32_t>(s.rotX) * zoom);
    s.screenY = static_cast<int32_t>(static_cast<int32_t>(s.rotY) * zoom);
  }

  const int shift = 8 * state.colourChannel;
  const int32_t centreX = width >> 1, centreY = height >> 1;
  for (const Star& s : state.Stars) {
    const int32_t x = centreX + s.screenX, y = centreY + s.screenY - 1;
    // A star outside these bounds loses its mirror image as well. The last row allowed is height -
    // 3, whose block ends on the frame's bottom row.
    if (!(x >= 4 && x < width - 4 && y >= 2 && y < height - 2)) continue;
    lightBlock(pixels, pitch, x, y, step, shift);
    const int32_t mx = centreX - s.screenX, my = centreY - s.screenY - 1;
    // The mirror needs its own test: at height 5 a star block at y = 2 has its mirror at my = 0,
    // which is left out.
    if (mx >= 3 && mx < width - 3 && my >= 1 && my < height - 2)
      lightBlock(pixels, pitch, mx, my, step, shift);
  }
}

}  // namespace grambel
