#pragma once
// Monotonic clocks in the units the plug-ins were written for.
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 (the system tick count).
uint32_t tickCount();
// Milliseconds of the multimedia clock; same source as tickCount.
uint32_t millisecondClock();
// High-resolution counter and its ticks per second (nanoseconds: 1e9).
int64_t performanceCounter();
int64_t performanceFrequency();

}  // namespace platform
