#include <gtest/gtest.h>

#include <vector>

#include "plugin_harness.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;
using testing_support::silentFrame;

TEST(WembrookPlugin, DescriptorAndTheFirstFrames) {
  PluginLibrary library(WEMBROOK_PATH);
  PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Wembrook 1.0");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum));
  EXPECT_EQ(plugin.saveSettings("/nonexistent/x.ini"), 1);
  EXPECT_EQ(plugin.loadSettings("/nonexistent/x.ini"), 1);

  Picture picture(160, 100, 165, 0xFFFFFFFF);
  FrameData frame = silentFrame(40);
  EXPECT_EQ(picture.render(plugin, frame), 0);  // no glow sprite before initialise
  EXPECT_EQ(picture.visible(), std::vector<uint32_t>(160 * 100, 0xFFFFFFFFu));

  EXPECT_EQ(plugin.initialise(), 1);
  EXPECT_EQ(picture.render(plugin, frame), 1);
  // The new canvas starts black: every byte of the corner is half of what it was.
  EXPECT_EQ(picture.at(0, 0), 0x7F7F7F7Fu);
  EXPECT_EQ(picture.at(159, 99), 0x7F7F7F7Fu);
  // The first frame draws the three balls and their swarm.
  int lit = 0;
  for (uint32_t pixel : picture.visible()) lit += (pixel & 0x00FFFFFF) > 0x007F7F7F;
  EXPECT_GT(lit, 0);
  EXPECT_TRUE(picture.outsideUntouched());
}

}  // namespace
