/*
 * Derives both a millisecond and a nanosecond clock from one monotonic count, which wall-clock
 * changes do not set back; the 32-bit milliseconds wrap after about 49.7 days.
 */
#include "platform/clocks.h"

#include <ctime>

namespace platform {
namespace {
int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
}  // namespace

uint32_t tickCount() { return static_cast<uint32_t>(monotonicNanoseconds() / 1'000'000); }
uint32_t millisecondClock() { return tickCount(); }
int64_t performanceCounter() { return monotonicNanoseconds(); }
int64_t performanceFrequency() { return 1'000'000'000; }

}  // namespace platform
