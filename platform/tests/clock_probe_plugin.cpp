// A plug-in for the clock tests: it draws what its own copy of the platform's clocks show.
// Pixel 0: tickCount; 1: millisecondClock; 2: performanceCounter / 1000 (microseconds, low 32
// bits); 3: calendarSeconds (low 32 bits). The picture needs at least 4 pixels.
#include "platform/clocks.h"
#include "platform/plugin_kit.h"

namespace {

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  if (int64_t{width} * height < 4) return 0;
  pixels[0] = platform::tickCount();
  pixels[1] = platform::millisecondClock();
  pixels[2] = static_cast<uint32_t>(platform::performanceCounter() / 1000);
  pixels[3] = static_cast<uint32_t>(platform::calendarSeconds());
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Clock Probe",
    .requiredData = 0,
    .initialise = kit::nothingToSetUp,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
