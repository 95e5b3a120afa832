// Grambel: ten thousand points laid out as a three-dimensional random walk, mirrored through the
// centre, turned by the treble and zoomed by the bass. Points only add light to one colour
// channel; the engine's after-effect fades the old picture.
#include <cmath>
#include <cstdint>

#include "platform/runtime_random.h"
#include "visual_plugin.h"

namespace {

constexpr int StarCount = 10000;
constexpr double DegreesToRadians = 0.017453292519943295;

struct Star {
  float walkX, walkY, walkZ;  // position in the walk (whole numbers)
  float rotX, rotY, rotZ;     // after this frame's rotation; rotZ is not used for drawing
  int32_t screenX, screenY;   // offsets from the picture centre after zooming
};

struct GrambelState {
  Star Stars[StarCount];
  int32_t colourChannel;  // 0 blue, 1 green, 2 red
  float tiltAngle;        // degrees
  float spinAngle;        // degrees
};

GrambelState grambel;  // zero when the library loads

int32_t initialise() {
  int x = 0, y = 0, z = 0;
  for (Star& star : grambel.Stars) {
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
  return 1;
}

// Adds `amount` to the current channel of a pixel unless that would take it past 253.
inline void addLight(uint32_t& pixel, int32_t amount, int shift) {
  const int32_t channel = static_cast<int32_t>((pixel >> shift) & 0xFF);
  if (channel >= 254 - amount) return;
  pixel += static_cast<uint32_t>(amount) << shift;
}

// Lights the 3 x 3 block whose top-left pixel is (x, y): g, g + 1, g on each row.
void lightBlock(uint32_t* pixels, int32_t pitch, int32_t x, int32_t y, int32_t g, int shift) {
  for (int row = 0; row < 3; ++row) {
    uint32_t* p = pixels + static_cast<ptrdiff_t>(y + row) * pitch + x;
    addLight(p[0], g, shift);
    addLight(p[1], g + 1, shift);
    addLight(p[2], g, shift);
  }
}

void rotateStars() {
  const double tilt = grambel.tiltAngle * DegreesToRadians;
  const double spin = grambel.spinAngle * DegreesToRadians;
  const float sinTilt = static_cast<float>(std::sin(tilt));
  const float cosTilt = static_cast<float>(std::cos(tilt));
  const float sinSpin = static_cast<float>(std::sin(spin));
  const float cosSpin = static_cast<float>(std::cos(spin));
  for (Star& s : grambel.Stars) {
    const float h = sinTilt * s.walkY + cosTilt * s.walkZ;
    s.rotZ = sinTilt * s.walkZ - cosTilt * s.walkY;
    s.rotX = sinSpin * s.walkX + cosSpin * h;
    s.rotY = sinSpin * h - cosSpin * s.walkX;
  }
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!pixels || !data) return 0;

  int32_t bassSum = 0, trebleSum = 0;
  for (int c = 0; c < AudioChannels; ++c) {
    for (int i = 0; i <= 4; ++i) bassSum += data->spectrum[c][i];
    for (int i = 19; i <= 79; ++i) trebleSum += data->spectrum[c][i];
  }
  const float bassTenth = static_cast<float>(bassSum * 0.1);
  const int32_t bassLevel = static_cast<int32_t>(bassTenth * 1.2);
  const int32_t trebleLevel = static_cast<int32_t>(trebleSum * 0.008196721 * 4);

  if (bassLevel > 40) grambel.colourChannel = (grambel.colourChannel + 1) % 3;
  int32_t step = bassLevel * trebleLevel;
  if (step > 2) step = 2;
  if (step == 0) step = 1;

  rotateStars();

  grambel.spinAngle = static_cast<float>(grambel.spinAngle + trebleLevel * 0.125);
  grambel.tiltAngle = static_cast<float>(grambel.tiltAngle + 2.45);
  if (grambel.spinAngle > 360) grambel.spinAngle -= 360;
  if (grambel.tiltAngle > 360) grambel.tiltAngle -= 360;

  double zoom = bassLevel * 0.02;
  if (zoom < 1.0) zoom = 1.0;
  for (Star& s : grambel.Stars) {
    s.screenX = static_cast<int32_t>(static_cast<int32_t>(s.rotX) * zoom);
    s.screenY = static_cast<int32_t>(static_cast<int32_t>(s.rotY) * zoom);
  }

  const int shift = 8 * grambel.colourChannel;
  const int32_t centreX = width >> 1, centreY = height >> 1;
  for (const Star& s : grambel.Stars) {
    const int32_t x = centreX + s.screenX, y = centreY + s.screenY - 1;
    if (!(x >= 4 && x < width - 4 && y >= 2 && y < height - 2)) continue;
    lightBlock(pixels, pitch, x, y, step, shift);
    const int32_t mx = centreX - s.screenX, my = centreY - s.screenY - 1;
    if (mx >= 3 && mx < width - 3 && my >= 1 && my < height - 2)
      lightBlock(pixels, pitch, mx, my, step, shift);
  }
  return 1;
}

int32_t noSettings(const char*) { return 1; }

PluginDescriptor descriptor = {
    0, "Grambel", RequireSpectrum | AllowEngineEffects, initialise, render, noSettings, noSettings,
    nullptr, nullptr, nullptr};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
