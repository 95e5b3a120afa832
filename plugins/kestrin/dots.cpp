// The dots: 1120 points drifting up and to the left, pushed on by the spectrum, in a colour that
// wanders where the spectrum is quiet.
#include "platform/runtime_random.h"
#include "state.h"

namespace kestrin {
namespace {

// The spectrum's push on a dot: a random bin of 16..63, 0..39 pixels.
int64_t push(const uint8_t* spectrum) { return spectrum[16 + platform::rand() % 48] * 5 / 32; }

}  // namespace

void drawDots(Layers& layers, const Frame& frame) {
  const FrameData& audio = frame.audio;
  std::array<uint16_t, 3>& colour = layers.dotColour;
  for (int i = 16; i <= 63; ++i) {
    if (audio.spectrum[0][i] < 5) ++colour[static_cast<size_t>(platform::rand() % 3)];
    if (audio.spectrum[1][i] < 5) --colour[static_cast<size_t>(platform::rand() % 3)];
  }
  for (uint16_t& component : colour)
    while (component > 255) component -= 256;

  const Canvas& canvas = frame.canvas;
  const int64_t width = canvas.width, height = canvas.height;
  for (size_t n = 0; n < DotCount; ++n) {
    // Silence moves a dot one pixel up and one to the left; past an edge it comes back opposite.
    layers.dotY[n] = static_cast<int32_t>((layers.dotY[n] + push(audio.spectrum[0]) + height - 1) % height);
    layers.dotX[n] = static_cast<int32_t>((layers.dotX[n] + push(audio.spectrum[1]) + width - 1) % width);
    uint32_t channels[3];
    for (size_t c = 0; c < 3; ++c) channels[c] = (colour[c] + static_cast<uint32_t>(platform::rand() % 32)) % 256;
    const int32_t x = layers.dotX[n], y = layers.dotY[n];
    // Behind the sphere means within its outline, whatever the depth (dots sit at depth 16).
    if (frame.settings.sphereOpaque != Clear && frame.withinOutline(x, y)) {
      if (frame.settings.sphereOpaque == Opaque) continue;
      for (uint32_t& channel : channels) channel /= 3;
    }
    plot(canvas, x, y, 16u << 24 | channels[0] << 16 | channels[1] << 8 | channels[2], frame.settings.dotsFuzzy, 0);
  }
}

}  // namespace kestrin
