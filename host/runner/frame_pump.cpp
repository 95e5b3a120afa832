#include "frame_pump.h"

#include <sys/resource.h>

#include <algorithm>
#include <new>

namespace runner {
namespace {

int64_t nowMs() { return static_cast<int64_t>(SDL_GetTicks64()); }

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

void requestFrames(CrossFade& fade, uint32_t channel, int64_t nowMs) {
  try {
    fade.requestFrames(channel, nowMs);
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
