#include "platform/clocks.h"

#include <dlfcn.h>

#include <atomic>
#include <ctime>

// The frame clock block. Its name is exported by executables (see platform/CMakeLists.txt) and
// by nothing else: a plug-in's own copy stays local to it (its version script), so the dynamic
// linker answers every copy's lookup with the program's block. Nanoseconds after the fixed
// start; negative while unset. Atomic: a plug-in's own threads may read the clocks.
extern "C" {
__attribute__((visibility("default"))) std::atomic<int64_t> kelvaraFrameClock{-1};
}

namespace platform {
namespace {

constexpr const char* FrameClockSymbol = "kelvaraFrameClock";

// The program's block, or null when the program does not export one (then the clocks are the
// system's). Looked up once per copy of this code.
std::atomic<int64_t>* programFrameClock() {
  static std::atomic<int64_t>* const block =
      static_cast<std::atomic<int64_t>*>(dlsym(RTLD_DEFAULT, FrameClockSymbol));
  return block;
}

std::optional<int64_t> frameNanoseconds() {
  std::atomic<int64_t>* block = programFrameClock();
  if (!block) return std::nullopt;
  const int64_t nanoseconds = block->load(std::memory_order_acquire);
  if (nanoseconds < 0) return std::nullopt;
  return nanoseconds;
}

int64_t monotonicNanoseconds() {
  if (const auto frame = frameNanoseconds()) return FrameClockStartNanoseconds + *frame;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

uint32_t tickCount() { return static_cast<uint32_t>(monotonicNanoseconds() / 1'000'000); }
uint32_t millisecondClock() { return tickCount(); }
int64_t performanceCounter() { return monotonicNanoseconds(); }
int64_t performanceFrequency() { return 1'000'000'000; }

int64_t calendarSeconds() {
  if (const auto frame = frameNanoseconds())
    return FrameClockStartCalendarSeconds + *frame / 1'000'000'000;
  return static_cast<int64_t>(std::time(nullptr));
}

bool setFrameTime(int64_t nanoseconds) {
  if (nanoseconds < 0) nanoseconds = 0;
  std::atomic<int64_t>* block = programFrameClock();
  kelvaraFrameClock.store(nanoseconds, std::memory_order_release);
  if (block != &kelvaraFrameClock) {
    // Not exported: this copy is not the one plug-ins find. Leave the clocks as they were.
    kelvaraFrameClock.store(-1, std::memory_order_release);
    return false;
  }
  return true;
}

void clearFrameTime() { kelvaraFrameClock.store(-1, std::memory_order_release); }

std::optional<int64_t> frameTime() { return frameNanoseconds(); }

int64_t frameTimeOf(int64_t index, double framesPerSecond) {
  if (!(framesPerSecond > 0) || index <= 0) return 0;
  return static_cast<int64_t>(static_cast<double>(index) * 1e9 / framesPerSecond);
}

}  // namespace platform
