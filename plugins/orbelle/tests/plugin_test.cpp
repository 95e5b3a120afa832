// Orbelle.svp through its entry points, as the engine drives it.
#include <gtest/gtest.h>

#include <fstream>

#include "plugin_harness.h"
#include "platform/profile.h"
#include "test_support.h"

namespace {

using orbelle::testing_fixtures::section;
using orbelle::testing_fixtures::TemporaryFolder;
using testing_support::Picture;
using testing_support::PluginLibrary;

TEST(OrbellePlugin, Descriptor) {
  PluginLibrary library(ORBELLE_PATH);
  const PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Orbelle 0.5");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireSpectrum));
  EXPECT_TRUE(plugin.initialise && plugin.render && plugin.saveSettings && plugin.loadSettings);
  EXPECT_EQ(plugin.initialise(), 1);
}

TEST(OrbellePlugin, ShippedPresetsSwitchInAndSettingsSurvive) {
  TemporaryFolder folder;
  const std::string settings = folder.file(
      "Plugins.ini", "[Other]\nKey=kept\n" +
                         section(std::string("SettingsDir=") + ORBELLE_DATA_DIR +
                                 "\nSettings=1\nSettingsDelay=4\nPals=1\nPalsDelay=3\nMode=2\n"));
  std::vector<uint32_t> last;
  {
    PluginLibrary library(ORBELLE_PATH);
    PluginDescriptor& plugin = library.descriptor();
    ASSERT_EQ(plugin.loadSettings(settings.c_str()), 1);
    plugin.initialise();
    Picture picture(120, 90, 125);
    for (int frame = 0; frame < 40; ++frame) {
      FrameData data = testing_support::spectrumBandFrame(33 * frame, 2 + frame % 30, 4 + frame % 30, 200);
      ASSERT_EQ(picture.render(plugin, data), 1);
      ASSERT_TRUE(picture.outsideUntouched()) << frame;
    }
    last = picture.visible();
    EXPECT_NE(last, std::vector<uint32_t>(last.size(), 0));
    ASSERT_EQ(plugin.saveSettings(settings.c_str()), 1);
  }
  namespace profile = platform::profile;
  EXPECT_EQ(profile::readString(settings, "Other", "Key", ""), "kept");
  EXPECT_EQ(profile::readString(settings, "Orbelle 0.5", "SettingsDir", ""), ORBELLE_DATA_DIR);
  EXPECT_EQ(profile::readString(settings, "Orbelle 0.5", "SettingsDelay", ""), "4");
  EXPECT_NE(profile::readString(settings, "Orbelle 0.5", "NEffect", ""), "");
}

// A settings file may hold much more than Orbelle's section (another plug-in's keys, the user's
// notes): whatever the shared writer writes, the reader must read, or the user's values would be
// replaced by the defaults at the next save.
TEST(OrbellePlugin, ValuesInALargeSettingsFileSurviveARender) {
  TemporaryFolder folder;
  std::string notes = "[Notes]\n";
  while (notes.size() < 300 * 1024) notes += "line=" + std::string(70, 'n') + "\n";
  const std::string settings = folder.file(
      "Plugins.ini", section("Mode=3\nAngle=123\nMaxPoints=1500\nColor1=0x00123456\n") + notes);
  {
    PluginLibrary library(ORBELLE_PATH);
    PluginDescriptor& plugin = library.descriptor();
    ASSERT_EQ(plugin.loadSettings(settings.c_str()), 1);
    plugin.initialise();
    Picture picture(64, 48);
    FrameData data = testing_support::spectrumBandFrame(0, 3, 6, 200);
    ASSERT_EQ(picture.render(plugin, data), 1);
    ASSERT_EQ(plugin.saveSettings(settings.c_str()), 1);
  }
  namespace profile = platform::profile;
  EXPECT_EQ(profile::readString(settings, "Orbelle 0.5", "Mode", ""), "3");
  EXPECT_EQ(profile::readString(settings, "Orbelle 0.5", "Angle", ""), "123");
  EXPECT_EQ(profile::readString(settings, "Orbelle 0.5", "MaxPoints", ""), "1500");
  EXPECT_EQ(profile::readString(settings, "Orbelle 0.5", "Color1", ""), "0x123456");
  EXPECT_EQ(profile::readString(settings, "Notes", "line", ""), std::string(70, 'n'));
}

TEST(OrbellePlugin, UnloadWhileMapsAreBeingRebuilt) {
  // The second frame switches to a preset with a large mosaic, built in the background; the
  // library is unloaded while that runs, and its thread must be gone by then.
  TemporaryFolder folder;
  for (const char* name : {"a.oss", "b.oss"})
    folder.file(name, section("NEffect=1\nEffect0=8 1 65536 64 64 1000000 40 1\n"));
  const std::string settings = folder.file(
      "Plugins.ini", section("SettingsDir=" + folder.path() + "\nSettings=1\nSettingsDelay=2\n"));
  for (int round = 0; round < 2; ++round) {
    PluginLibrary library(ORBELLE_PATH);
    PluginDescriptor& plugin = library.descriptor();
    plugin.loadSettings(settings.c_str());
    Picture picture(400, 300);
    FrameData data = testing_support::sineFrame(0, 3, 90, 120);
    picture.render(plugin, data);  // the settings file's one plain effect, built on this thread
    picture.render(plugin, data);  // counter 2: the switch starts the background rebuild
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

}  // namespace
