// Hallix: left and right oscilloscope traces with optional fills, and two circle scopes that sit
// still or wander, in fixed or slowly cycling colours. It only adds pixels; the engine's
// after-effect dims the older ones.
#include <cstdint>

#include "hallix_scope.h"
#include "hallix_settings.h"
#include "platform/clocks.h"
#include "visual_plugin.h"

namespace {

using namespace hallix;

// Everything Hallix keeps between calls.
struct HallixState {
  Settings settings;
  CircleTable circle;
  ColourCycle cycle;
  uint32_t startTime = 0;  // tick count at initialise, ms
  Point wander;            // stays (0, 0) until "CS_move_around" is 1
};

HallixState hallix;

int32_t initialise() {
  hallix.circle.fill();
  hallix.cycle.start();
  hallix.startTime = platform::tickCount();
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!pixels || !data || width < 0 || height < 0 || pitch < width) return 0;
  const Settings& settings = hallix.settings;
  const Canvas canvas{pixels, width, height, pitch};
  const int32_t band = height / 3;
  const int8_t* left = data->waveform[0];
  const int8_t* right = data->waveform[1];

  const bool cycling = settings.useCycledColours == 1;
  const Rgb cycled = cycling ? hallix.cycle.next() : Rgb{0, 0, 0};

  drawTrace(canvas, left, band, 0,
            {settings.leftLine, settings.leftFill, settings.leftFilledLines == 1});
  drawTrace(canvas, right, band, band,
            {settings.rightLine, settings.rightFill, settings.rightFilledLines == 1});

  if (settings.moveAround == 1) {
    hallix.wander = wanderPosition(platform::tickCount() - hallix.startTime, width, height);
  }
  // Any non-zero value places the scopes at the wander position, even one never computed.
  const bool wandering = settings.moveAround != 0;
  if (settings.leftCircleScope == 1) {
    const Point centre = wandering ? hallix.wander : Point{width / 4, height / 2};
    drawCircleScope(canvas, hallix.circle, left, centre, cycling ? cycled : settings.leftCircle);
  }
  if (settings.rightCircleScope == 1) {
    const Point centre = wandering ? Point{width - hallix.wander.x, height - hallix.wander.y}
                                   : Point{width / 4 * 3, height / 2};
    drawCircleScope(canvas, hallix.circle, right, centre,
                    cycling ? inverse(cycled) : settings.rightCircle);
  }
  return 1;
}

int32_t saveSettings(const char* file) {
  if (file) hallix::saveSettings(file, hallix.settings);
  return 1;
}

int32_t loadSettings(const char* file) {
  if (file) hallix.settings = hallix::loadSettings(file);
  return 1;
}

PluginDescriptor descriptor = {
    0, "Hallix :.: 1.01", RequireWaveform | RequireSpectrum | AllowEngineEffects,
    initialise, render, saveSettings, loadSettings,
    nullptr, nullptr, nullptr,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
