/*
 * Loads the built plugin and drives it through its descriptor, as a host would. The settings test
 * sends a damaged file through load and save; the other two render frame after frame into one
 * picture, which serves as both the previous picture and the output. The effect in force follows
 * from the number of frames rendered so far, so the tests count frames themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/profile.h"
#include "plugin_harness.h"
#include "test_files.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;
using testing_support::silentFrame;
using testing_support::sineFrame;

TEST(BrellowPlugin, DescriptorAndVersionSetting) {
  PluginLibrary library(BRELLOW_PATH);
  PluginDescriptor& plugin = library.descriptor();
  // The descriptor's version and the version string in the settings file are separate values: 0
  // here, 1.01 below.
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Brellow");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum));

  // A settings file full of junk: loading reads nothing, saving writes only the version and
  // keeps every other line.
  const std::string file = testing_support::ownTempFile("brellow_settings.ini");
  {
    // The inner block closes the stream, so the text is on disk before the plugin opens the file.
    std::ofstream junk(file, std::ios::trunc);
    junk << "[Brellow]\nVersion=garbage\nEffect=-99999999999\n\x01\x02 not a line\n[Other]\nKey=kept\n";
  }
  EXPECT_EQ(plugin.loadSettings(file.c_str()), 1);
  EXPECT_EQ(plugin.saveSettings(file.c_str()), 1);
  EXPECT_EQ(platform::profile::readString(file, "Brellow", "Version", ""), "1.01");
  EXPECT_EQ(platform::profile::readString(file, "Brellow", "Effect", ""), "-99999999999");
  EXPECT_EQ(platform::profile::readString(file, "Other", "Key", ""), "kept");

  // With the file gone, saving has to create it again, section and key included.
  std::filesystem::remove(file);
  EXPECT_EQ(plugin.saveSettings(file.c_str()), 1);
  EXPECT_EQ(platform::profile::readString(file, "Brellow", "Version", ""), "1.01");
  std::filesystem::remove(file);
}

TEST(BrellowPlugin, EffectScheduleOverTheCycle) {
  enum Seen { Cleared, Blurred, Faded };
  struct Case {
    int frame;
    Seen seen;
  };
  // Frames must rise from case to case, because the counter can only be moved on by rendering. The
  // cases sit on both sides of a change: 249 is the last frame of effect 0 and 250 the first of
  // effect 1. Frame 2000 wraps the counter to 0 and starts over.
  const Case cases[] = {{1, Cleared},    {249, Cleared}, {250, Blurred}, {499, Blurred},
                        {1750, Faded},   {1999, Faded},  {2000, Cleared}, {2249, Cleared}, {2250, Blurred}};
  PluginLibrary library(BRELLOW_PATH);
  PluginDescriptor& plugin = library.descriptor();
  plugin.initialise();
  // 16 x 10: the silent traces lie on rows 4 and 6, well away from the test pixel at (8, 1).
  Picture picture(16, 10, 19);
  int frame = 0;
  for (const Case& c : cases) {
    FrameData audio = silentFrame(0);
    while (frame < c.frame - 1) {
      ++frame;
      picture.render(plugin, audio);
    }
    // Wipes the traces and whatever the earlier frames fed back, so that the marker is the sole
    // input of the frame under test.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 16; ++x) picture.set(x, y, 0);
    picture.set(8, 1, 0xC8C8C8C8);  // 200 in every byte
    ++frame;
    ASSERT_EQ(picture.render(plugin, audio), 1);
    const uint32_t expected[] = {0u, 0x26262626u, 0x00C3C3C3u};  // nothing; 200 x 19 / 100; 200 x 250 / 256
    EXPECT_EQ(picture.at(8, 1), expected[c.seen]) << "frame " << c.frame;
    // The cell below the marker tells the blur, which spreads, from the fade, which keeps the
    // pixel in place.
    EXPECT_EQ(picture.at(8, 2), c.seen == Blurred ? 0x26262626u : 0u) << "frame " << c.frame;
  }
}

TEST(BrellowPlugin, WholeCycleAtTinySizesAndPitchesStaysInside) {
  struct Case {
    int width, height, pitch;
  };
  const Case cases[] = {{1, 1, 1}, {1, 1, 4}, {3, 2, 3}, {3, 2, 8}, {2, 2, 2}, {2, 7, 3}, {7, 1, 7}, {17, 9, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
    PluginLibrary library(BRELLOW_PATH);
    PluginDescriptor& plugin = library.descriptor();
    plugin.initialise();
    Picture picture(c.width, c.height, c.pitch, 0x00FFFFFF);
    // 2001 frames take the counter through its whole cycle and one step past the wrap to 0.
    for (int frame = 1; frame <= 2001; ++frame) {
      // The third argument runs through 0, 63 and 127 as frame % 3 goes 0, 1, 2.
      FrameData audio = sineFrame(frame * 33, 1 + frame % 5, 127 * (frame % 3) / 2, 0);
      ASSERT_EQ(picture.render(plugin, audio), 1);
    }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

}  // namespace
