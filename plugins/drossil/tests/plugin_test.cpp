#include <gtest/gtest.h>

#include <vector>

#include "plugin_harness.h"
#include "state.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;
using testing_support::sineFrame;

TEST(DrossilPlugin, DescriptorAndAPictureClearedEveryFrame) {
  PluginLibrary library(DROSSIL_PATH);
  PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Drossil v0.2");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireSpectrum));
  EXPECT_EQ(plugin.saveSettings("/nonexistent/x.ini"), 1);
  EXPECT_EQ(plugin.loadSettings("/nonexistent/x.ini"), 1);

  Picture picture(160, 90, 163, 0x00FFFFFF);
  FrameData frame = sineFrame(0, 3, 0, 40);
  EXPECT_EQ(picture.render(plugin, frame), 0);  // not set up yet: nothing drawn
  EXPECT_EQ(picture.visible(), std::vector<uint32_t>(160 * 90, 0x00FFFFFF));

  EXPECT_EQ(plugin.initialise(), 0);
  for (int i = 1; i <= 30; ++i) {
    // Every frame starts from a cleared picture: the top byte that glows never add to is 0
    // everywhere afterwards. (How far the particles move depends on the clock.)
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 160; ++x) picture.set(x, y, 0xFF000000);
    frame.milliseconds = i * 33;
    ASSERT_EQ(picture.render(plugin, frame), 1);
    int lit = 0;
    for (uint32_t pixel : picture.visible()) {
      ASSERT_EQ(pixel >> 24, 0u);
      lit += pixel != 0;
    }
    EXPECT_GT(lit, 160 * 90 / 10);
  }
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(DrossilPlugin, FrameStepFromTheClockModuloASecond) {
  struct Case {
    uint32_t last, clock;
    int32_t step;
    uint32_t stored;
  };
  const Case cases[] = {
      {0, 123456, 1, 456},     // first frame
      {500, 1600, 100, 600},
      {995, 7005, 10, 5},      // across the second
      {100, 900, 200, 900},    // at most 200 ms
      {600, 600, 0, 600},
      {0, 5000, 1, 0},         // a clock on a whole second reads as a first frame again
  };
  for (const Case& c : cases) {
    uint32_t last = c.last;
    EXPECT_EQ(drossil::frameMilliseconds(last, c.clock), c.step) << c.last << " " << c.clock;
    EXPECT_EQ(last, c.stored);
  }
}

}  // namespace
