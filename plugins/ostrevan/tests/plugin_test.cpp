/*
 * Drives the built plugin through its descriptor, as a host would: load the library, initialise,
 * then render frames with a rising millisecond count. The tests see only return values and pixels,
 * so the charges' state is judged by the picture it produces. Each test, and each size within the
 * size test, loads the library anew and so begins with a fresh initialise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "plugin_harness.h"
#include "test_files.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;
using testing_support::silentFrame;
using testing_support::sineFrame;

TEST(OstrevanPlugin, DescriptorAndSettingsThatTouchNothing) {
  PluginLibrary library(OSTREVAN_PATH);
  PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Ostrevan v1.0");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum));

  const std::string file = testing_support::ownTempFile("ostrevan_settings.ini");
  // A file left by an earlier run would make the final check fail, and loading has to succeed with
  // no file there.
  std::filesystem::remove(file);
  EXPECT_EQ(plugin.loadSettings(file.c_str()), 1);
  EXPECT_EQ(plugin.saveSettings(file.c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(file)) << "no settings are written";
}

TEST(OstrevanPlugin, AnySizeAndPitchStaysInsideThePicture) {
  struct Case {
    int width, height, pitch;
  };
  const Case cases[] = {{1, 1, 1}, {3, 2, 3}, {3, 2, 8}, {2, 2, 2}, {1, 7, 4},
                        {64, 48, 80}, {101, 75, 128}, {1920, 1080, 1920}};
  const uint32_t fill = 0x00ABCDEF;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
    PluginLibrary library(OSTREVAN_PATH);
    PluginDescriptor& plugin = library.descriptor();
    ASSERT_EQ(plugin.initialise(), 1);
    Picture picture(c.width, c.height, c.pitch, fill);
    uint32_t now = 0;
    for (int frame = 0; frame < 3; ++frame) {
      // The amplitude falls from 100 to 70 to 40, so the three frames cover both a rising and a
      // falling level.
      FrameData audio = sineFrame(now += 33, 2.5, 100 - 30 * frame, 180);
      ASSERT_EQ(picture.render(plugin, audio), 1);
    }
    EXPECT_TRUE(picture.outsideUntouched());
    // An odd last column or row is never painted.
    if (c.width % 2 == 1) {
      for (int y = 0; y < c.height; ++y) ASSERT_EQ(picture.at(c.width - 1, y), fill) << "row " << y;
    }
    if (c.height % 2 == 1) {
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(picture.at(x, c.height - 1), fill) << "column " << x;
    }
  }
}

// Brightest channel of a pixel.
int peakChannel(uint32_t pixel) {
  return std::max({static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                   static_cast<int>(pixel & 0xFF)});
}

TEST(OstrevanPlugin, SilenceShowsWhiteCentresRingedByADarkContour) {
  PluginLibrary library(OSTREVAN_PATH);
  PluginDescriptor& plugin = library.descriptor();
  plugin.initialise();
  const int width = 240, height = 120;
  Picture picture(width, height);
  uint32_t now = 0;
  // 300 frames of 33 ms are 9.9 s, enough for the strengths to fall from 1200 to about 0.7 x 120 =
  // 84.
  for (int frame = 0; frame < 300; ++frame) {
    FrameData audio = silentFrame(now += 33);
    picture.render(plugin, audio);
  }
  // All six charges of a side sit on their centre: every colour saturates there.
  const int centreRow = height - 2 - height / 2;  // field row height/2, upside down
  EXPECT_EQ(picture.at(width / 4, centreRow), 0x00FFFFFFu);
  EXPECT_EQ(picture.at(width - width / 4, centreRow), 0x00FFFFFFu);

  // Walking out from the left centre: white, then a dark contour where the potential passes 1,
  // then a grey background that peaks where the potential is 1/2 (f = 1 - E) and dims again.
  int x = width / 4;
  while (x > 0 && picture.at(x, centreRow) == 0x00FFFFFFu) --x;
  int darkest = 255;
  // Equal neighbours must not end the walk, since both pixels of a block have the same colour. It
  // stops at the first brighter pixel, just past the contour, which lies about 22 pixels out,
  // where 6 x 84 / (d x d + 1) is near 1.
  for (; x > 0 && peakChannel(picture.at(x - 1, centreRow)) <= peakChannel(picture.at(x, centreRow)); --x)
    darkest = peakChannel(picture.at(x - 1, centreRow));
  int background = 0;
  // Starting at the contour keeps the white centre out of this maximum.
  for (; x >= 0; --x) background = std::max(background, peakChannel(picture.at(x, centreRow)));
  EXPECT_GT(background, 2 * darkest) << "contour " << darkest << ", background " << background;
  // The 191 is the mean weight per colour: of six charges two have 510 and four have 32, so 1148 /
  // 6 = 191.3.
  EXPECT_NEAR(background, 48, 2) << "E (1 - E) x 191 peaks at 47.8";
  EXPECT_LT(peakChannel(picture.at(0, centreRow)), background) << "the background dims far out";
}

TEST(OstrevanPlugin, InitialiseSeedsFromTheClock) {
  // Two start-ups a second apart swing the charges along different paths.
  auto firstPicture = [] {
    PluginLibrary library(OSTREVAN_PATH);
    PluginDescriptor& plugin = library.descriptor();
    plugin.initialise();
    Picture picture(160, 100);
    FrameData audio = sineFrame(500, 4.0, 127, 100);
    picture.render(plugin, audio);
    return picture.visible();
  };
  const auto first = firstPicture();
  // The pause is longer than one second, so a clock read in whole seconds has moved on whatever
  // the moment of the first start. Both runs render the same audio, which leaves the seed as the
  // only difference.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_NE(firstPicture(), first);
}

}  // namespace
