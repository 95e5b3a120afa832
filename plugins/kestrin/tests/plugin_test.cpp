/*
 * Loads the built plug-in and drives it through its descriptor: settings path, initialise, render,
 * click. The tests tell which settings are in force by counting drawn pixels: a file that hides
 * all four parts gives 0, while a missing key falls back to a default that shows its part. Each
 * test keeps its settings in a temporary folder of its own, removed at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin_harness.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;

class KestrinPlugin : public ::testing::Test {
 protected:
  KestrinPlugin() {
    char pattern[] = "/tmp/kestrin_plugin_XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~KestrinPlugin() override { std::filesystem::remove_all(folder_); }

  // The stream is a temporary, closed before the path is returned, so the plug-in finds the
  // complete text. A second call with the same name replaces the whole file.
  std::string settings(const std::string& keys, const std::string& name = "settings.ini") const {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << "[Kestrin]\n" << keys;
    return path;
  }
  const std::string& folder() const { return folder_; }

  // Pixels drawn into a fresh picture by one loud frame.
  int drawnPixels() {
    Picture picture(64, 48, 70);
    FrameData frame = testing_support::sineFrame(0, 2, 100, 120);
    EXPECT_EQ(picture.render(plugin, frame), 1);
    EXPECT_TRUE(picture.outsideUntouched());
    int drawn = 0;
    // A plotted pixel has a depth of at least 1, since the depth rule demands more than the blank
    // picture's 0, so comparing with 0 misses none.
    for (uint32_t pixel : picture.visible()) drawn += pixel != 0;
    return drawn;
  }

  PluginLibrary library{KESTRIN_PATH};
  PluginDescriptor& plugin = library.descriptor();

 private:
  std::string folder_;
};

const char* const NothingShown =
    "dots_visible=0\nsphere_visible=0\nrings_red_visible=0\nrings_green_visible=0\n";

TEST_F(KestrinPlugin, Descriptor) {
  EXPECT_EQ(plugin.version, 2u);
  EXPECT_STREQ(plugin.name, "Kestrin");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireSpectrum | AllowEngineEffects));
  EXPECT_EQ(plugin.saveSettings("/nonexistent/kestrin.ini"), 1);
  EXPECT_EQ(plugin.deinitialise(), 1);
  EXPECT_EQ(plugin.receiveQueryInterface(nullptr), 1);
}

// Without a path the fields stay at 0 instead of taking the defaults, which would show dots,
// sphere and rings, and a click has nothing to re-read.
TEST_F(KestrinPlugin, WithoutASettingsPathNothingIsDrawn) {
  plugin.initialise();
  EXPECT_EQ(drawnPixels(), 0);
  EXPECT_EQ(plugin.clicked(3, 4, 0), 1);
  EXPECT_EQ(drawnPixels(), 0);
}

TEST_F(KestrinPlugin, SettingsAreReadOnceAtStartAndAgainOnEveryClick) {
  const std::string file = settings(NothingShown);
  plugin.loadSettings(file.c_str());
  plugin.initialise();
  EXPECT_EQ(drawnPixels(), 0);

  settings("dots_visible=1\n");
  plugin.initialise();  // only the first call reads
  EXPECT_EQ(drawnPixels(), 0);
  plugin.clicked(0, 0, 0);
  EXPECT_GT(drawnPixels(), 0);
  // The read wrote every key back with its note.
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The rewritten file held dots_visible alone, so this line can only come from the default of a
  // missing key.
  EXPECT_NE(text.find("sphere_visible=1 (0/1)"), std::string::npos) << text;
}

TEST_F(KestrinPlugin, ASettingsPathOfOver1024CharactersIsUsedWhole) {
  std::string longFolder = folder();
  // The temporary folder's path has 26 characters and each round adds 201, so six rounds end at
  // 1232. One long name would not do, as common file systems limit a name to 255 bytes.
  while (longFolder.size() < 1100) {
    longFolder += "/" + std::string(200, 'k');
    std::filesystem::create_directory(longFolder);
  }
  const std::string path = longFolder + "/settings.ini";
  std::ofstream(path) << "[Kestrin]\n" << NothingShown;
  ASSERT_GT(path.size(), 1024u);
  plugin.loadSettings(path.c_str());
  plugin.initialise();
  EXPECT_EQ(drawnPixels(), 0) << "the file's keys were read";
  // A path cut at 1024 characters would name another file, which must not appear.
  EXPECT_FALSE(std::filesystem::exists(path.substr(0, 1023)));
}

TEST_F(KestrinPlugin, WiderThan20480PixelsWithAPulsingSphere) {
  plugin.loadSettings(settings("sphere_pulse=1\nsphere_fuzzy=2\n").c_str());
  plugin.initialise();
  // 20480 / 20500 is 0 in whole numbers, the case in which pulse() divides by 1. The swell can
  // then reach 69 x 2 x 255 = 35190, which throws sphere points far outside these three rows.
  Picture picture(20500, 3, 20501);
  FrameData loud = testing_support::sineFrame(0, 2, 100, 255);
  EXPECT_EQ(picture.render(plugin, loud), 1);
  EXPECT_TRUE(picture.outsideUntouched());
}

}  // namespace
