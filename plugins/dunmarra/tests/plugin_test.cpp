#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/profile.h"
#include "plugin_harness.h"
#include "test_files.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;

constexpr const char* Section = "Dunmarra - Orvick's Version";

TEST(DunmarraPlugin, DescriptorAndSettingsThroughTheLibrary) {
  PluginLibrary library(DUNMARRA_PATH);
  PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Dunmarra");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireSpectrum));

  const std::string file = testing_support::ownTempFile("dunmarra_plugin.ini");
  // One key of each kind: ToneDown holds the absent marker, Flyer is present and WaterMarra is
  // missing. After the save the first and last must show their defaults, while Flyer keeps its 0.
  std::ofstream(file, std::ios::trunc) << "[" << Section << "]\nToneDown=9999\nFlyer=0\n";
  EXPECT_EQ(plugin.loadSettings(file.c_str()), 1);
  EXPECT_EQ(plugin.saveSettings(file.c_str()), 1);
  EXPECT_EQ(platform::profile::readString(file, Section, "ToneDown", ""), "1");
  EXPECT_EQ(platform::profile::readString(file, Section, "Flyer", ""), "0");
  EXPECT_EQ(platform::profile::readString(file, Section, "WaterMarra", ""), "0");
  EXPECT_EQ(platform::profile::readString(file, Section, "Version", ""), "2.00");
  std::filesystem::remove(file);
}

// In silence the water is flat: every inner pixel is the floor through shade row 16 (a third
// brighter), the outermost rows and columns are black. A new size starts the water flat again.
TEST(DunmarraPlugin, SilenceShowsTheFloorAThirdBrighter) {
  PluginLibrary library(DUNMARRA_PATH);
  PluginDescriptor& plugin = library.descriptor();
  plugin.loadSettings("/nonexistent/dunmarra.ini");
  plugin.initialise();
  {
    // The third number exceeds the width by 6, leaving cells beyond each row that rendering must
    // not touch.
    Picture picture(64, 48, 70);
    FrameData loud = testing_support::sineFrame(0, 5, 127, 255);
    // Ten loud frames disturb the water first, so that the size change below has waves to clear.
    for (int frame = 0; frame < 10; ++frame) ASSERT_EQ(picture.render(plugin, loud), 1);
    EXPECT_TRUE(picture.outsideUntouched());
  }
  Picture picture(50, 40, 53);
  FrameData silence = testing_support::silentFrame();
  ASSERT_EQ(picture.render(plugin, silence), 1);
  // 50 x 40: grout columns at 25 mod 15 = 10, 25, 40; grout rows at 20 mod 15 = 5, 20, 35; the
  // waveform on rows 19..21.
  EXPECT_EQ(picture.at(3, 3), 0x55AAEAu);   // 0x4080B0 x 16 / 12
  // Column 25 is at least 8 from both sides and row 12 at least 8 from top and bottom, hence the
  // light grout. Per channel: 88 x 16 / 12 = 117, 152 gives 202, and 200 gives 266, cut to 255.
  EXPECT_EQ(picture.at(25, 12), 0x75CAFFu);  // light grout 0x5898C8 x 16 / 12, blue limited
  // Row 20 is also a grout row, but the waveform bit is looked up before the pattern. 176 becomes
  // 234; 255 would become 340 and stays at 255.
  EXPECT_EQ(picture.at(30, 20), 0xEAFFFFu);  // the waveform 0xB0FFFF
  // Joining both edges with OR gives 0 only if both pixels are black.
  for (int x = 0; x < 50; ++x) EXPECT_EQ(picture.at(x, 0) | picture.at(x, 39), 0u);
  for (int y = 0; y < 40; ++y) EXPECT_EQ(picture.at(0, y) | picture.at(49, y), 0u);
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(DunmarraPlugin, EveryModeAtOddSizesStaysInside) {
  const char* modes[] = {"ToneDown=0\nFlyer=1\nWaterMarra=0\n", "ToneDown=1\nFlyer=0\nWaterMarra=0\n",
                         "ToneDown=0\nFlyer=0\nWaterMarra=1\n"};
  const std::string file = testing_support::ownTempFile("dunmarra_modes.ini");
  for (const char* mode : modes) {
    std::ofstream(file, std::ios::trunc) << "[" << Section << "]\n" << mode;
    PluginLibrary library(DUNMARRA_PATH);
    PluginDescriptor& plugin = library.descriptor();
    plugin.loadSettings(file.c_str());
    plugin.initialise();
    // The first two sizes are at most 3 pixels each way, 11 x 12 is just above the 10 pixels up to
    // which no drops fall, and 600 x 7 is wide but too low for drops. Each change of size also
    // lays out the floor anew.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{11, 12}, std::pair{600, 7}, std::pair{97, 203}}) {
      Picture picture(w, h, w + 5);
      for (int frame = 0; frame < 8; ++frame) {
        // The last argument falls from 255 to 45 over the eight frames, so the cast never wraps.
        FrameData audio = testing_support::sineFrame(frame * 33u, 1 + frame, 127, static_cast<uint8_t>(255 - frame * 30));
        ASSERT_EQ(picture.render(plugin, audio), 1);
      }
      EXPECT_TRUE(picture.outsideUntouched()) << mode << w << "x" << h;
    }
  }
  std::filesystem::remove(file);
}

// Loud music for a second or two makes the drops outrun the damping; the water then stops at the
// ends of its range, and the refraction keeps sampling the floor: the border stays black.
TEST(DunmarraPlugin, LoudMusicKeepsTheWaterInRange) {
  const std::string file = testing_support::ownTempFile("dunmarra_loud.ini");
  std::ofstream(file, std::ios::trunc) << "[" << Section << "]\nToneDown=0\nFlyer=1\nWaterMarra=0\n";
  PluginLibrary library(DUNMARRA_PATH);
  PluginDescriptor& plugin = library.descriptor();
  plugin.loadSettings(file.c_str());
  plugin.initialise();
  const int width = 320, height = 240;
  Picture picture(width, height, width + 3);
  for (int frame = 0; frame < 60; ++frame) {
    FrameData loud = testing_support::sineFrame(33u * frame, 1 + frame, 127, 255);
    ASSERT_EQ(picture.render(plugin, loud), 1) << "frame " << frame;
  }
  for (int x = 0; x < width; ++x) EXPECT_EQ(picture.at(x, 0) | picture.at(x, height - 1), 0u);
  for (int y = 0; y < height; ++y) EXPECT_EQ(picture.at(0, y) | picture.at(width - 1, y), 0u);
  EXPECT_TRUE(picture.outsideUntouched());
  std::filesystem::remove(file);
}

}  // namespace
