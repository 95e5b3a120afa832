#pragma once
// The loop of a window that shows a plug-in live (the saver, hack mode, the viewer). Everything
// runs on the main thread: events and ticks are taken in turn, and the plug-in draws one frame at
// a time, so frames never overlap and a slow frame merges the ticks it covers. Each round:
//  1. every waiting event goes to the window;
//  2. the window does its own work of the round (a resize that settled, a focus change, ...);
//  3. a due tick of the window's schedule goes to the window, which asks its plug-in for a frame;
//  4. the time to the next tick, 1 to LongestIdleMs, is spent waiting for the frame being drawn
//     (shown on the window's sink the moment it is ready; no wait right after events) or, with no
//     frame being drawn and nothing else done, asleep.
// So events are looked at again within LongestIdleMs even while a plug-in never finishes its
// frame. A plug-in that has been dropped (it crashed or took too long, PluginRunner::running) is
// handed to the window once, after the step that found it; the window frees it.
//
// Events are polled rather than waited for: SDL 2.26's waiting sends itself wake-up messages
// that can reach a window already destroyed, which ends the program with an X error.
#include <SDL.h>

#include <cstdint>

#include "cross_fade.h"
#include "plugin_runner.h"
#include "tick_schedule.h"

namespace runner {

inline constexpr int LongestIdleMs = 5;

// What the loop asks of its window. All calls from the loop's thread.
class PumpedWindow {
 public:
  // True once the loop is to end; looked at after each event and before each step.
  virtual bool finished() const = 0;
  virtual void handleEvent(const SDL_Event& event) = 0;
  virtual void eachRound(int64_t /*nowMs*/) {}
  // The window's ticks; null while it takes none.
  virtual display::TickSchedule* tickSchedule() = 0;
  // A due tick, taken at nowMs (SDL_GetTicks64): the window asks for its frame.
  virtual void tick(int64_t nowMs) = 0;
  // Right after tick(): a plug-in found dropped there is handled.
  virtual void afterTick() = 0;
  // True while a frame asked for has not been shown yet.
  virtual bool drawing() = 0;
  // Waits up to waitMs for the frame being drawn and shows it when it is ready.
  virtual void collectFrames(int waitMs) = 0;

 protected:
  ~PumpedWindow() = default;
};

// A window whose frames come from a cross-fade (cross_fade.h): one plug-in at a time, two while
// it changes from one to the next. Outside a change the plug-in's frame goes straight to the
// sink.
class FadeWindow : public PumpedWindow {
 public:
  // The fade (null: none yet) and where its pictures are shown.
  virtual CrossFade* fade() = 0;
  virtual engine::PixelSink* frameSink() = 0;
  // A picture has just been shown on the sink (`plugin`: the current plug-in, which drew it;
  // during a fade the one fading out).
  virtual void frameShown(const PluginRunner& /*plugin*/) {}
  // The current plug-in was dropped outside a change (the fade has said so in its line and
  // freed it; fade()->current() is null).
  virtual void currentDropped() = 0;

  void afterTick() final;
  bool drawing() final;
  void collectFrames(int waitMs) final;

 protected:
  ~FadeWindow() = default;
};

// Runs rounds until window.finished().
void runFramePump(PumpedWindow& window);

// fade.requestFrames for a tick at nowMs (SDL_GetTicks64): without memory for the frame's audio
// data the frame is left out and the next tick tries again.
void requestFrames(CrossFade& fade, uint32_t channel, int64_t nowMs);

// This process's processor time so far, user and system, all threads, in ms.
double processCpuMs();

}  // namespace runner
