#include "platform/clocks.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>

// The frame clock block. Its name is exported by executables (see platform/CMakeLists.txt) and
// by nothing else: a plug-in's own copy stays local to it (its version script), so the dynamic
// linker answers every copy's lookup with the program's block. Atomic: a plug-in's own threads
// may read the clocks.
struct FrameClockBlock {
  // Nanoseconds after the fixed start; negative while unset.
  std::atomic<int64_t> nanoseconds{-1};
  // While the performance counter runs within frames: the counter (ns after the fixed start)
  // is the system's monotonic time plus this. StandsStill otherwise.
  std::atomic<int64_t> counterOffset;
};

namespace {
constexpr int64_t StandsStill = INT64_MIN;
}

extern "C" {
__attribute__((visibility("default"))) FrameClockBlock kelvaraFrameClock{{-1}, {StandsStill}};
}

namespace platform {
namespace {

constexpr const char* FrameClockSymbol = "kelvaraFrameClock";

// The program's block, or null when the program does not export one (then the clocks are the
// system's). Looked up once per copy of this code.
FrameClockBlock* programFrameClock() {
  static FrameClockBlock* const block =
      static_cast<FrameClockBlock*>(dlsym(RTLD_DEFAULT, FrameClockSymbol));
  return block;
}

std::optional<int64_t> frameNanoseconds() {
  FrameClockBlock* block = programFrameClock();
  if (!block) return std::nullopt;
  const int64_t nanoseconds = block->nanoseconds.load(std::memory_order_acquire);
  if (nanoseconds < 0) return std::nullopt;
  return nanoseconds;
}

int64_t systemNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t monotonicNanoseconds() {
  if (const auto frame = frameNanoseconds()) return FrameClockStartNanoseconds + *frame;
  return systemNanoseconds();
}

// Set in the program's own copy only (letCounterRunWithinFrames).
bool counterRunsWithinFrames = false;

}  // namespace

uint32_t tickCount() { return static_cast<uint32_t>(monotonicNanoseconds() / 1'000'000); }
uint32_t millisecondClock() { return tickCount(); }

int64_t performanceCounter() {
  if (const auto frame = frameNanoseconds()) {
    const int64_t offset = programFrameClock()->counterOffset.load(std::memory_order_acquire);
    if (offset != StandsStill) return FrameClockStartNanoseconds + systemNanoseconds() + offset;
    return FrameClockStartNanoseconds + *frame;
  }
  return systemNanoseconds();
}
int64_t performanceFrequency() { return 1'000'000'000; }

int64_t calendarSeconds() {
  if (const auto frame = frameNanoseconds())
    return FrameClockStartCalendarSeconds + *frame / 1'000'000'000;
  return static_cast<int64_t>(std::time(nullptr));
}

bool setFrameTime(int64_t nanoseconds) {
  if (nanoseconds < 0) nanoseconds = 0;
  FrameClockBlock* block = programFrameClock();
  if (block != &kelvaraFrameClock) {
    // Not exported: this copy is not the one plug-ins find. Leave the clocks as they were.
    return false;
  }
  int64_t offset = StandsStill;
  if (counterRunsWithinFrames) {
    // The counter starts the frame at the frame's time, or later if the last frame ran past
    // it: it never runs backwards.
    const int64_t previous = kelvaraFrameClock.counterOffset.load(std::memory_order_relaxed);
    offset = nanoseconds - systemNanoseconds();
    if (previous != StandsStill) offset = std::max(offset, previous);
  }
  kelvaraFrameClock.counterOffset.store(offset, std::memory_order_relaxed);
  kelvaraFrameClock.nanoseconds.store(nanoseconds, std::memory_order_release);
  return true;
}

void clearFrameTime() {
  kelvaraFrameClock.nanoseconds.store(-1, std::memory_order_release);
  kelvaraFrameClock.counterOffset.store(StandsStill, std::memory_order_relaxed);
}

void letCounterRunWithinFrames(bool runs) { counterRunsWithinFrames = runs; }

bool counterRunsWithinFrame() {
  FrameClockBlock* block = programFrameClock();
  return frameNanoseconds() && block->counterOffset.load(std::memory_order_acquire) != StandsStill;
}

std::optional<int64_t> frameTime() { return frameNanoseconds(); }

int64_t frameTimeOf(int64_t index, double framesPerSecond) {
  if (!(framesPerSecond > 0) || index <= 0) return 0;
  return static_cast<int64_t>(static_cast<double>(index) * 1e9 / framesPerSecond);
}

}  // namespace platform
