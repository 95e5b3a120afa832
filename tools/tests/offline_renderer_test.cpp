// The offline renderer drives the plug-in's clocks: each frame handed on was drawn at its own
// video time, start-up frames first and not handed on.
#include <gtest/gtest.h>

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
    }, error, [&](int done) { drawn = done; })) << error;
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

}  // namespace
