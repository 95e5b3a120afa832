#include "frame_pump.h"

#include <sys/resource.h>

#include <algorithm>
#include <new>

namespace runner {
namespace {

int64_t nowMs() { return static_cast<int64_t>(SDL_GetTicks64()); }

void handOverDroppedPlugin(PluginWindow& window) {
  const PluginRunner* plugin = window.plugin();
  if (plugin && !plugin->running()) window.pluginDropped(*plugin);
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
      window.afterTick();
    }
    // The window may have started another schedule in its tick (a new plug-in draws at once).
    schedule = window.tickSchedule();
    const int idleMs = static_cast<int>(std::clamp<int64_t>(
        schedule ? schedule->waitMs(nowMs()) : LongestIdleMs, 1, LongestIdleMs));
    if (window.drawing()) {
      window.collectFrames(anyEvent ? 0 : idleMs);
    } else if (!anyEvent && !ticked) {
      SDL_Delay(static_cast<Uint32>(idleMs));
    }
  }
}

void PluginWindow::afterTick() { handOverDroppedPlugin(*this); }

bool PluginWindow::drawing() {
  const PluginRunner* running = plugin();
  return running && running->drawing();
}

// Waits up to waitMs for the frame being drawn and shows it.
void PluginWindow::collectFrames(int waitMs) {
  PluginRunner* running = plugin();
  if (!running) return;
  bool shown = false;
  try {
    shown = running->collectFrame(frameSink(), waitMs);
  } catch (const std::bad_alloc&) {
    // No memory to show the frame: it is left out; a plug-in that stopped is handed over below.
  }
  if (shown) frameShown(*running);
  handOverDroppedPlugin(*this);
}

void FadeWindow::afterTick() {
  if (CrossFade* frames = fade(); frames && frames->takeCurrentDropped()) currentDropped();
}

bool FadeWindow::drawing() {
  const CrossFade* frames = fade();
  return frames && frames->drawing();
}

void FadeWindow::collectFrames(int waitMs) {
  CrossFade* frames = fade();
  if (!frames) return;
  bool shown = false;
  try {
    shown = frames->collectFrames(frameSink(), waitMs);
  } catch (const std::bad_alloc&) {
    // No memory to show the picture: it is left out; a plug-in that stopped is handled below.
  }
  if (shown && frames->current()) frameShown(*frames->current());
  if (frames->takeCurrentDropped()) currentDropped();
}

void requestFrame(PluginRunner& plugin, uint32_t channel) {
  try {
    plugin.requestFrame(channel);
  } catch (const std::bad_alloc&) {
    // No memory for the frame's audio data: the frame is left out; the next tick tries again.
  }
}

void requestFrames(CrossFade& fade, uint32_t channel, int64_t nowMs) {
  try {
    fade.requestFrames(channel, nowMs);
  } catch (const std::bad_alloc&) {
    // As for one plug-in: the frame is left out; the next tick tries again.
  }
}

double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

}  // namespace runner
