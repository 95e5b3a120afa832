// The offline renderer drives the plug-in's clocks: each frame handed on was drawn at its own
// video time, start-up frames first and not handed on. A plug-in that fails ends the job with the
// reason, and this process goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/offline_renderer.h"
#include "platform/clocks.h"

namespace {

TEST(OfflineRenderer, EachFrameIsDrawnAtItsVideoTimeAfterTheStartUpFrames) {
  struct Case {
    double fps;
    int frames, startUpFrames;
  };
  for (const Case& c : {Case{30, 4, 0}, Case{25, 3, 10}, Case{29.97, 2, 180}}) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.startUpFrames << " start-up frames");
    // The probe plug-in draws its tick count into pixel 0 and its calendar seconds into pixel 3.
    const tools::RenderJob job{CLOCK_PROBE_PLUGIN_PATH, nullptr, 4, 1, c.fps, 8000, c.frames,
                               c.startUpFrames};
    std::vector<int> indices;
    std::vector<uint32_t> ticks, seconds;
    int drawn = 0;
    std::string error;
    ASSERT_TRUE(tools::renderOffline(job, [&](const uint32_t* pixels, int, int index, std::string&) {
      indices.push_back(index);
      ticks.push_back(pixels[0]);
      seconds.push_back(pixels[3]);
      return true;
    }, error, [&](int done, double) { drawn = done; })) << error;
    EXPECT_EQ(drawn, c.startUpFrames + c.frames) << "progress counts the start-up frames";
    ASSERT_EQ(indices.size(), static_cast<size_t>(c.frames));
    for (int k = 0; k < c.frames; ++k) {
      const int64_t nanoseconds = platform::frameTimeOf(c.startUpFrames + k, c.fps);
      EXPECT_EQ(indices[k], k);
      EXPECT_EQ(ticks[k], static_cast<uint32_t>(
                              (platform::FrameClockStartNanoseconds + nanoseconds) / 1'000'000))
          << "frame " << k;
      EXPECT_EQ(seconds[k], static_cast<uint32_t>(platform::FrameClockStartCalendarSeconds +
                                                  nanoseconds / 1'000'000'000))
          << "frame " << k;
    }
    EXPECT_FALSE(platform::frameTime().has_value()) << "the system's clocks again after the render";
  }
}

TEST(OfflineRenderer, APluginThatFailsEndsTheJobWithTheReasonAndTheFramesBeforeIt) {
  struct Case {
    const char* plugin;
    int startUpFrames;
    int drawnBefore, handedOnBefore;  // frames before the fault
    const char* says;
  };
  for (const Case& c : {Case{"CrashInInitialise", 0, 0, 0, "crashed (signal 11"},
                        Case{"AbortInInitialise", 3, 0, 0, "aborted (signal 6"},
                        Case{"CrashInFrame10", 4, 9, 5, "crashed (signal 11"},
                        Case{"HangInFrame10", 0, 9, 9, "took more than 2 s"}}) {
    SCOPED_TRACE(c.plugin);
    const tools::RenderJob job{std::string(FAULTY_PLUGIN_DIR) + "/" + c.plugin + ".svp", nullptr, 8, 6,
                               30, 0, 20, c.startUpFrames};
    int handedOn = 0, drawn = 0;
    std::string error;
    EXPECT_FALSE(tools::renderOffline(job, [&](const uint32_t* pixels, int, int, std::string&) {
      EXPECT_EQ(pixels[0], 0x00406080u) << "the fixture's colour";
      ++handedOn;
      return true;
    }, error, [&](int done, double) { drawn = done; }));
    EXPECT_EQ(handedOn, c.handedOnBefore);
    EXPECT_EQ(drawn, c.drawnBefore);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    const std::string when = c.drawnBefore == 0 ? ", at its start or in its first frame"
                                                : ", after " + std::to_string(c.drawnBefore) + " frames";
    EXPECT_TRUE(error.ends_with(when)) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    EXPECT_FALSE(platform::frameTime().has_value()) << "the system's clocks again after the job";
  }
}

TEST(OfflineRenderer, AConsumerThatStopsEndsTheJobWithItsReason) {
  const tools::RenderJob job{CLOCK_PROBE_PLUGIN_PATH, nullptr, 4, 1, 30, 0, 10};
  int handedOn = 0;
  std::string error;
  EXPECT_FALSE(tools::renderOffline(job, [&](const uint32_t*, int, int index, std::string& why) {
    ++handedOn;
    if (index < 2) return true;
    why = "disk full";
    return false;
  }, error));
  EXPECT_EQ(handedOn, 3);
  EXPECT_EQ(error, "disk full");
}

// After a change the plug-in changed to reads the video's time too: frame k of the job at
// k / fps s after the job's start (start-up frames included), not after its own start.
TEST(OfflineRenderer, APluginChangedToReadsTheVideosTime) {
  for (const int startUpFrames : {0, 7}) {
    SCOPED_TRACE(testing::Message() << startUpFrames << " start-up frames");
    const tools::RenderJob job{SOLID_RED_PATH, nullptr, 4, 1, 10, 0, 40, startUpFrames};
    const tools::Cycle cycle{1, {SOLID_RED_PATH, CLOCK_PROBE_PLUGIN_PATH}, 1, {}};
    std::vector<uint32_t> ticks;
    std::vector<tools::ShownPlugin> shown;
    std::string error;
    ASSERT_TRUE(tools::renderOfflineCycling(job, cycle, [&](const uint32_t* pixels, int, int index, std::string&) {
      EXPECT_EQ(index, static_cast<int>(ticks.size()));
      ticks.push_back(pixels[0]);
      return true;
    }, shown, error)) << error;
    ASSERT_EQ(ticks.size(), 40u);
    ASSERT_EQ(shown.size(), 2u) << "the change at 2 s falls in the fade, which lasts past it";
    EXPECT_EQ(shown[1].file, CLOCK_PROBE_PLUGIN_PATH);
    EXPECT_EQ(shown[1].fromSeconds, 1.0);
    EXPECT_EQ(ticks[0], 0x00E01008u) << "red first";
    // The change at frame 10: three frames unseen, 2 s of fade, then the probe alone.
    for (int k = 33; k < 40; ++k) {
      const int64_t nanoseconds = platform::frameTimeOf(startUpFrames + k, job.fps);
      EXPECT_EQ(ticks[k], static_cast<uint32_t>((platform::FrameClockStartNanoseconds + nanoseconds) / 1'000'000))
          << "frame " << k;
    }
    EXPECT_FALSE(platform::frameTime().has_value()) << "the system's clocks again after the job";
  }
}

}  // namespace
