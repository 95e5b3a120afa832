#include "platform/clocks.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "visual_plugin.h"

namespace {

// The probe plug-in's four clock readings (see clock_probe_plugin.cpp), through its own copy of
// the platform.
struct PluginClocks {
  uint32_t tick, millisecond, microseconds, calendar;
};

class ClockProbe {
 public:
  ClockProbe() {
    library_ = dlopen(CLOCK_PROBE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    auto query = reinterpret_cast<PluginDescriptor* (*)()>(dlsym(library_, "QueryModule"));
    descriptor_ = query ? query() : nullptr;
  }
  ~ClockProbe() {
    if (library_) dlclose(library_);
  }
  bool loaded() const { return descriptor_ != nullptr; }
  PluginClocks read() {
    uint32_t pixels[4] = {};
    FrameData frame{};
    EXPECT_EQ(descriptor_->render(pixels, 4, 1, 4, &frame), 1);
    return {pixels[0], pixels[1], pixels[2], pixels[3]};
  }

 private:
  void* library_ = nullptr;
  PluginDescriptor* descriptor_ = nullptr;
};

uint32_t monotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000);
}

TEST(FrameClockTest, EveryClockOfTheProgramAndOfALoadedPluginShowsTheFrameTime) {
  ClockProbe probe;
  ASSERT_TRUE(probe.loaded()) << dlerror();
  struct Case {
    int64_t nanoseconds;
    uint32_t tick;      // 3600 s of the fixed start + the frame time, in ms, truncated
    uint32_t calendar;  // whole seconds
  };
  const std::vector<Case> cases = {
      {0, 3'600'000, 1'000'000'000},
      {33'333'333, 3'600'033, 1'000'000'000},
      {4'999'999'999, 3'604'999, 1'000'000'004},  // still inside a five-second title
      {5'000'000'000, 3'605'000, 1'000'000'005},
      {7'200'000'123'456, 10'800'000, 1'000'007'200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nanoseconds);
    ASSERT_TRUE(platform::setFrameTime(c.nanoseconds));
    EXPECT_EQ(platform::frameTime(), c.nanoseconds);
    EXPECT_EQ(platform::tickCount(), c.tick);
    EXPECT_EQ(platform::millisecondClock(), c.tick);
    EXPECT_EQ(platform::performanceCounter(), platform::FrameClockStartNanoseconds + c.nanoseconds);
    EXPECT_EQ(platform::calendarSeconds(), c.calendar);
    const PluginClocks plugin = probe.read();
    EXPECT_EQ(plugin.tick, c.tick);
    EXPECT_EQ(plugin.millisecond, c.tick);
    EXPECT_EQ(plugin.microseconds,
              static_cast<uint32_t>((platform::FrameClockStartNanoseconds + c.nanoseconds) / 1000));
    EXPECT_EQ(plugin.calendar, c.calendar);
  }
  platform::clearFrameTime();
}

TEST(FrameClockTest, ClearedThePluginReadsTheSystemClocksAgain) {
  ClockProbe probe;
  ASSERT_TRUE(probe.loaded()) << dlerror();
  ASSERT_TRUE(platform::setFrameTime(1'000'000'000));
  platform::clearFrameTime();
  EXPECT_FALSE(platform::frameTime().has_value());
  const uint32_t before = monotonicMicroseconds();
  const std::time_t calendarBefore = std::time(nullptr);
  const PluginClocks plugin = probe.read();
  const uint32_t after = monotonicMicroseconds();
  // Differences in 32-bit arithmetic: the readings may wrap between them.
  EXPECT_LE(plugin.microseconds - before, after - before)
      << "plug-in " << plugin.microseconds << ", system " << before << " .. " << after;
  EXPECT_GE(static_cast<int64_t>(plugin.calendar), static_cast<uint32_t>(calendarBefore));
}

// Reads the probe plug-in's counter (microseconds, low 32 bits) as a difference from `base`,
// which is a program reading.
int64_t pluginMicrosecondsAfter(ClockProbe& probe, int64_t baseNanoseconds) {
  return static_cast<int32_t>(probe.read().microseconds - static_cast<uint32_t>(baseNanoseconds / 1000));
}

TEST(FrameClockTest, ABenchsCounterRunsWithinAFrameAndNeverBackwards) {
  ClockProbe probe;
  ASSERT_TRUE(probe.loaded()) << dlerror();
  constexpr int64_t Start = platform::FrameClockStartNanoseconds;
  constexpr int64_t FrameNs = 33'333'333;
  platform::letCounterRunWithinFrames(true);
  ASSERT_TRUE(platform::setFrameTime(FrameNs));
  EXPECT_TRUE(platform::counterRunsWithinFrame());
  const int64_t first = platform::performanceCounter();
  EXPECT_GE(first, Start + FrameNs);
  EXPECT_GE(pluginMicrosecondsAfter(probe, first), 0) << "the plug-in's copy reads the same counter";
  // Work longer than a frame: the counter runs, the other clocks keep the frame time.
  int64_t now = first;
  while (now < first + 2 * FrameNs) now = platform::performanceCounter();
  EXPECT_EQ(platform::tickCount(), static_cast<uint32_t>((Start + FrameNs) / 1'000'000));
  EXPECT_EQ(probe.read().tick, static_cast<uint32_t>((Start + FrameNs) / 1'000'000));
  EXPECT_GE(pluginMicrosecondsAfter(probe, now), 0);
  // The next frame's time is behind what the counter showed: it goes on from there.
  ASSERT_TRUE(platform::setFrameTime(2 * FrameNs));
  const int64_t next = platform::performanceCounter();
  EXPECT_GE(next, now);
  EXPECT_EQ(platform::tickCount(), static_cast<uint32_t>((Start + 2 * FrameNs) / 1'000'000));
  // A frame far ahead starts at its own time.
  ASSERT_TRUE(platform::setFrameTime(600 * FrameNs));
  const int64_t later = platform::performanceCounter();
  EXPECT_GE(later, Start + 600 * FrameNs);
  EXPECT_LT(later, Start + 600 * FrameNs + 60'000'000'000) << "a minute of slack on a busy machine";
  // Off again (as in a render): the counter stands still at the frame time.
  platform::letCounterRunWithinFrames(false);
  ASSERT_TRUE(platform::setFrameTime(FrameNs));
  EXPECT_FALSE(platform::counterRunsWithinFrame());
  EXPECT_EQ(platform::performanceCounter(), Start + FrameNs);
  EXPECT_EQ(probe.read().microseconds, static_cast<uint32_t>((Start + FrameNs) / 1000));
  platform::clearFrameTime();
  EXPECT_FALSE(platform::counterRunsWithinFrame());
}

TEST(FrameClockTest, FrameTimeIsTheFrameIndexOverTheRate) {
  struct Case {
    int64_t index;
    double fps;
    int64_t nanoseconds;
  };
  const std::vector<Case> cases = {
      {0, 30, 0},
      {1, 30, 33'333'333},
      {150, 30, 5'000'000'000},
      {1, 29.97, 33'366'700},
      {3, 240, 12'500'000},
      {10, 0, 0},  // no rate: time stands still
      {-5, 30, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::frameTimeOf(c.index, c.fps), c.nanoseconds)
        << "frame " << c.index << " at " << c.fps << " fps";
}

}  // namespace
