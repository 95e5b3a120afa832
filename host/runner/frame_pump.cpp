#include "frame_pump.h"

#include <sys/resource.h>

#include <algorithm>
#include <new>

namespace runner {
namespace {

int64_t nowMs() { return static_cast<int64_t>(SDL_GetTicks64()); }

void handOverDroppedPlugin(PumpedWindow& window) {
  const PluginRunner* plugin = window.plugin();
  if (plugin && !plugin->running()) window.pluginDropped(*plugin);
}

// Waits up to waitMs for the frame being drawn and shows it.
void showDrawnFrame(PumpedWindow& window, PluginRunner& plugin, int waitMs) {
  bool shown = false;
  try {
    shown = plugin.collectFrame(window.frameSink(), waitMs);
  } catch (const std::bad_alloc&) {
    // No memory to show the frame: it is left out; a plug-in that stopped is handed over below.
  }
  if (shown) window.frameShown(plugin);
  handOverDroppedPlugin(window);
}

}  // namespace

void runFramePump(PumpedWindow& window) {
  while (!window.finished()) {
    SDL_Event event;
    bool anyEvent = false;
    while (!window.finished() && SDL_PollEvent(&event)) {
      anyEvent = true;
      window.handleEvent(event);
    }
    if (window.finished()) break;
    window.eachRound(nowMs());
    if (window.finished()) break;

    display::TickSchedule* schedule = window.tickSchedule();
    const int64_t now = nowMs();
    const bool ticked = schedule && schedule->due(now);
    if (ticked) {
      schedule->taken(now);
      window.tick(now);
      handOverDroppedPlugin(window);
    }
    // The window may have started another schedule in its tick (a new plug-in draws at once).
    schedule = window.tickSchedule();
    const int idleMs = static_cast<int>(std::clamp<int64_t>(
        schedule ? schedule->waitMs(nowMs()) : LongestIdleMs, 1, LongestIdleMs));
    if (PluginRunner* plugin = window.plugin(); plugin && plugin->drawing()) {
      showDrawnFrame(window, *plugin, anyEvent ? 0 : idleMs);
    } else if (!anyEvent && !ticked) {
      SDL_Delay(static_cast<Uint32>(idleMs));
    }
  }
}

void requestFrame(PluginRunner& plugin, uint32_t channel) {
  try {
    plugin.requestFrame(channel);
  } catch (const std::bad_alloc&) {
    // No memory for the frame's audio data: the frame is left out; the next tick tries again.
  }
}

double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

}  // namespace runner
