/*
 * Drives the built plug-in library through its descriptor alone and checks the pixels it produces.
 * Each rendering test writes a settings file, passes its path to loadSettings, calls initialise
 * and then renders into a Picture. Tests that need exact pixels start from StillAndPlain and
 * change single keys. Silent frames make the expected picture computable by hand, while loud ones
 * check that nothing is written outside it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "plugin_harness.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;

// The framework constructs a new fixture for each test, so tests share neither the folder nor the
// library object.
class HallixPlugin : public ::testing::Test {
 protected:
  HallixPlugin() {
    char pattern[] = "/tmp/hallix_plugin_XXXXXX";
    // mkdtemp fills in the X characters in place, which is why the pattern is a writable array and
    // not a literal pointer.
    folder_ = mkdtemp(pattern);
  }
  ~HallixPlugin() override { std::filesystem::remove_all(folder_); }

  std::string settings(const std::map<std::string, std::string>& keys) const {
    const std::string path = folder_ + "/settings.ini";
    // Opening truncates, so a second call in one test replaces the first file; the stream closes
    // on return, before the caller can use the path.
    std::ofstream out(path);
    out << "[Hallix]\n";
    for (const auto& [key, value] : keys) out << key << "=" << value << "\n";
    return path;
  }

  // Must stay declared before `plugin`, whose initialiser takes a reference from it.
  PluginLibrary library{HALLIX_PATH};
  PluginDescriptor& plugin = library.descriptor();

 private:
  std::string folder_;
};

// Fixed colours and still scopes, so that a silent frame has one exact picture.
const std::map<std::string, std::string> StillAndPlain = {
    {"CS_move_around", "0"}, {"CS_use_cycled", "0"},
    {"LeftLineColorR", "1"}, {"LeftLineColorG", "2"}, {"LeftLineColorB", "3"},
    {"RightLineColorR", "4"}, {"RightLineColorG", "5"}, {"RightLineColorB", "6"},
    {"LeftCircleScopeR", "7"}, {"LeftCircleScopeG", "8"}, {"LeftCircleScopeB", "9"},
    {"RightCircleScopeR", "10"}, {"RightCircleScopeG", "11"}, {"RightCircleScopeB", "12"}};

TEST_F(HallixPlugin, Descriptor) {
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Hallix :.: 1.01");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum | AllowEngineEffects));
  EXPECT_TRUE(plugin.initialise && plugin.render && plugin.saveSettings && plugin.loadSettings);
}

TEST_F(HallixPlugin, SilenceDrawsTwoFlatLinesAndTwoCentrePoints) {
  struct Size {
    int width, height, pitch;
  };
  // The sizes cover a tight and a padded pitch, and widths below and above the 512 trace columns.
  // Height 31 does not divide by 3: the band is 10, the lines lie on rows 10 and 20, and the
  // centre points on row 15.
  const Size sizes[] = {{640, 480, 640}, {300, 200, 333}, {700, 31, 701}};
  plugin.loadSettings(settings(StillAndPlain).c_str());
  plugin.initialise();
  for (const Size& size : sizes) {
    Picture picture(size.width, size.height, size.pitch);
    FrameData silence = testing_support::silentFrame(1000);
    ASSERT_EQ(picture.render(plugin, silence), 1);
    const int band = size.height / 3;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        uint32_t expected = 0;
        if (x < 512 && y == band) expected = 0xFF010203;
        if (x < 512 && y == 2 * band) expected = 0xFF040506;
        if (x == size.width / 4 && y == size.height / 2) expected = 0xFF070809;
        // The division comes first: 700 / 4 * 3 = 525, a column past the end of the traces, so the
        // scopes are not bound by the 512 columns.
        if (x == size.width / 4 * 3 && y == size.height / 2) expected = 0xFF0A0B0C;
        ASSERT_EQ(picture.at(x, y), expected) << size.width << "x" << size.height << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST_F(HallixPlugin, ColourComponentsFromTheFileAreLimited) {
  auto keys = StillAndPlain;
  keys["LeftLineColorR"] = "300";
  keys["LeftLineColorG"] = "-5";
  keys["LeftLineColorB"] = "abc";
  plugin.loadSettings(settings(keys).c_str());
  plugin.initialise();
  Picture picture(16, 9);
  FrameData silence = testing_support::silentFrame();
  picture.render(plugin, silence);
  // Height 9 gives a band of 3, so the left line lies on row 3. 300 is limited to 255, and -5 and
  // "abc" both give 0, which leaves pure red.
  EXPECT_EQ(picture.at(0, 3), 0xFFFF0000u);
}

TEST_F(HallixPlugin, MoveAroundTwoPinsTheScopesToTheCorners) {
  auto keys = StillAndPlain;
  // 2 is not 0, so the wander position is used, but it is not 1 either, so that position keeps its
  // initial (0, 0).
  keys["CS_move_around"] = "2";
  plugin.loadSettings(settings(keys).c_str());
  plugin.initialise();
  Picture picture(40, 30, 45);
  FrameData silence = testing_support::silentFrame();
  picture.render(plugin, silence);
  // The left scope at (0, 0); the right one at (W, H), outside the picture.
  EXPECT_EQ(picture.at(0, 0), 0xFF070809u);
  // The last visible pixel, one step short of the right scope's centre at (40, 30).
  EXPECT_EQ(picture.at(39, 29), 0u);
  // This and the next check are the still positions, 40 / 4 and 40 / 4 * 3 on row 15; the trace
  // lines on rows 10 and 20 do not touch them.
  EXPECT_EQ(picture.at(10, 15), 0u);
  EXPECT_EQ(picture.at(30, 15), 0u);
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST_F(HallixPlugin, WanderingCyclingScopesStayInsideEveryPicture) {
  plugin.loadSettings(settings({}).c_str());  // every default: wandering, cycling, filled
  plugin.initialise();
  struct Size {
    int width, height, pitch;
  };
  // Heights 1 and 2 make the band 0, so both traces share row 0; width 513 is one column more than
  // a trace can fill.
  const Size sizes[] = {{1, 1, 1}, {3, 2, 3}, {3, 2, 9}, {2, 1, 2}, {1, 7, 3},
                        {513, 3, 520}, {200, 600, 211}};
  for (const Size& size : sizes) {
    Picture picture(size.width, size.height, size.pitch);
    for (int frame = 0; frame < 3; ++frame) {
      FrameData loud = testing_support::sineFrame(frame * 33u, 3 + frame, 127, 200);
      EXPECT_EQ(picture.render(plugin, loud), 1);
    }
    EXPECT_TRUE(picture.outsideUntouched()) << size.width << "x" << size.height << " pitch " << size.pitch;
  }
}

}  // namespace
