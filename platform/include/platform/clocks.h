#pragma once
// The clocks a plug-in may read, in the units the plug-ins were written for. A plug-in takes time
// only from here.
//
// Live (saver, hack mode, viewer) they are the system's clocks. A program that drives plug-ins
// offline (render, demo, bench, previews) sets the frame clock instead: every clock below then
// shows the time of the frame being drawn, counted from a fixed starting value, so that what a
// plug-in draws (motion, phases, seeds taken from the clock) follows the frames, not the speed of
// the machine. Within a frame the frame clock stands still (but see letCounterRunWithinFrames).
//
// Each plug-in library carries its own copy of this code, so the frame clock cannot be a plain
// variable: it is one block that the driving program exports under a C name (every executable
// that links this library exports it); each copy finds it once through the dynamic linker. A
// forked child of the program has its own copy of the block: the parent passes each frame's time
// along with the frame.
#include <cstdint>
#include <optional>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 (the system tick count).
uint32_t tickCount();
// Milliseconds of the multimedia clock; same source as tickCount.
uint32_t millisecondClock();
// High-resolution counter and its ticks per second (nanoseconds: 1e9).
int64_t performanceCounter();
int64_t performanceFrequency();
// Whole seconds of the calendar clock (seconds since 1970, UTC).
int64_t calendarSeconds();

// What the clocks show when the frame clock reads 0: the tick count and the performance counter
// as on a machine up for an hour, the calendar at a fixed date (2001-09-09 01:46:40 UTC).
inline constexpr int64_t FrameClockStartNanoseconds = 3'600'000'000'000;
inline constexpr int64_t FrameClockStartCalendarSeconds = 1'000'000'000;

// Sets the frame clock: from now on every clock shows `nanoseconds` after the fixed start, in
// this program and in every plug-in it has loaded or loads. False when this program does not
// export the frame clock (a build fault): plug-ins would then read the system's clocks.
bool setFrameTime(int64_t nanoseconds);
// Back to the system's clocks.
void clearFrameTime();
// For a program that measures how long plug-ins take (kelvara-bench): from the next
// setFrameTime on, the performance counter no longer stands still within a frame but runs with
// the system's time from the frame's time on (never backwards: after a frame that ran past the
// next frame's time it goes on from where it was). A plug-in that spends a budget of counter
// time in a frame then does the work it would do live; the tick count, the multimedia clock and
// the calendar still show the frame time. Renders leave it off: with it, pictures depend on the
// machine's speed.
void letCounterRunWithinFrames(bool runs);
// True while the frame clock is set and the performance counter runs within frames: the
// pictures are not meant to be reproducible, so a plug-in should behave as it does live.
bool counterRunsWithinFrame();
// The frame clock's time when it is set, to pass on with a frame to a forked child.
std::optional<int64_t> frameTime();

// Nanoseconds after the plug-in's start of frame `index` at `framesPerSecond`: index / fps s.
int64_t frameTimeOf(int64_t index, double framesPerSecond);

}  // namespace platform
