/*
 * Loads the built library from ZANDOR_PATH and uses it as a host would, through its descriptor:
 * initialise once, then render. The pixels are compared with the built-in title table or with an
 * earlier picture. The timing test replaces the system clock with a set frame time, so its result
 * does not depend on how fast the frames are drawn.
 */
#include <gtest/gtest.h>

#include "platform/clocks.h"
#include "plugin_harness.h"
#include "zandor_pictures.h"

using testing_support::Picture;
using testing_support::PluginLibrary;

namespace {

TEST(ZandorPlugin, DescriptorValues) {
  PluginLibrary library(ZANDOR_PATH);
  const PluginDescriptor& d = library.descriptor();
  EXPECT_EQ(d.version, 0u);
  EXPECT_STREQ(d.name, "Zandor");
  EXPECT_EQ(d.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum | AllowEngineEffects));
  // Both calls answer 1 even for a folder that does not exist, so the answer does not depend on
  // the file.
  EXPECT_EQ(d.saveSettings("/nonexistent/file.ini"), 1);
  EXPECT_EQ(d.loadSettings("/nonexistent/file.ini"), 1);
}

// The first frame shows the built-in title, centred, and nothing else.
TEST(ZandorPlugin, FirstFrameIsTheTitle) {
  PluginLibrary library(ZANDOR_PATH);
  PluginDescriptor& plugin = library.descriptor();
  plugin.initialise();
  namespace pictures = zandor_pictures;
  // The background is neither black nor a title word: a see-through title pixel written as 0 would
  // show up as a difference.
  Picture picture(250, 150, 255, 0x00123456u);
  FrameData frame = testing_support::sineFrame(0, 2, 80, 200);
  ASSERT_EQ(picture.render(plugin, frame), 1);
  const int left = 125 - pictures::TitleWidth / 2, top = 75 - pictures::TitleHeight / 2;
  int opaque = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 250; ++x) {
      const int tx = x - left, ty = y - top;
      uint32_t expected = 0x00123456u;
      if (tx >= 0 && tx < pictures::TitleWidth && ty >= 0 && ty < pictures::TitleHeight) {
        const uint32_t word = pictures::Title[ty * pictures::TitleWidth + tx];
        // Only words with a non-zero top byte replace the background.
        if (word >> 24) {
          expected = word;
          ++opaque;
        }
      }
      ASSERT_EQ(picture.at(x, y), expected) << x << "," << y;
    }
  // Without this count a table of nothing but see-through words would pass, since every pixel
  // would match the background.
  EXPECT_GT(opaque, 1000) << "the title has a body";
  EXPECT_TRUE(picture.outsideUntouched());
}

// At the video's time the title lasts exactly five seconds of frames, however fast they are
// drawn: at 30 fps frame 149 still shows only the title, frame 150 the scene.
TEST(ZandorPlugin, TitleEndsAtFiveSecondsOfFrameTime) {
  constexpr int Fps = 30;
  // Set before the first render, so the title's five seconds count from 0 and not from the system
  // clock.
  ASSERT_TRUE(platform::setFrameTime(0));
  PluginLibrary library(ZANDOR_PATH);
  PluginDescriptor& plugin = library.descriptor();
  plugin.initialise();
  Picture picture(250, 150, 255, 0x00123456u);
  FrameData frame = testing_support::sineFrame(0, 2, 80, 200);
  ASSERT_EQ(picture.render(plugin, frame), 1);
  const std::vector<uint32_t> title = picture.visible();
  // Frame 0 is already drawn, so the loop covers frames 1 to 149.
  for (int index = 1; index < 5 * Fps; ++index) {
    platform::setFrameTime(platform::frameTimeOf(index, Fps));
    ASSERT_EQ(picture.render(plugin, frame), 1);
  }
  EXPECT_TRUE(picture.visible() == title) << "frame 149 (4.97 s) shows only the title";
  platform::setFrameTime(platform::frameTimeOf(5 * Fps, Fps));
  ASSERT_EQ(picture.render(plugin, frame), 1);
  EXPECT_FALSE(picture.visible() == title) << "frame 150 (5 s) shows the scene";
  // The set time would otherwise stay in force for tests that run later in this process.
  platform::clearFrameTime();
}

}  // namespace
