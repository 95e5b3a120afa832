#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_writer.h"
#include "plugin_harness.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;

constexpr uint32_t FallbackColour = 0x00708C5A;  // the plug-in's colour without "tex.bmp"

// Runs a test inside a fresh folder, as the engine runs a plug-in inside its own.
class FerrantPlugin : public ::testing::Test {
 protected:
  FerrantPlugin() {
    start_ = std::filesystem::current_path();
    char pattern[] = "/tmp/ferrant_plugin_XXXXXX";
    folder_ = mkdtemp(pattern);
    std::filesystem::current_path(folder_);
  }
  ~FerrantPlugin() override {
    std::filesystem::current_path(start_);
    std::filesystem::remove_all(folder_);
  }

  // A 256 x 256 texture of one colour as "tex.bmp".
  static void writeTexture(uint32_t colour) {
    const std::vector<uint32_t> pixels(256 * 256, colour);
    std::string error;
    ASSERT_TRUE(pictures::writeFile("tex.bmp", pictures::encodeBmp24(pixels.data(), 256, 256), error)) << error;
  }

  PluginLibrary library{FERRANT_PATH};
  PluginDescriptor& plugin = library.descriptor();

 private:
  std::filesystem::path start_;
  std::string folder_;
};

TEST_F(FerrantPlugin, Descriptor) {
  EXPECT_EQ(plugin.version, 1u);
  EXPECT_STREQ(plugin.name, "Ferrant 0.4");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum));
  EXPECT_EQ(plugin.loadSettings("settings.ini"), 1);
  EXPECT_EQ(plugin.saveSettings("settings.ini"), 1);
  EXPECT_FALSE(std::filesystem::exists("settings.ini"));
  EXPECT_EQ(plugin.clicked(1, 2, 0), 1);
  EXPECT_EQ(plugin.receiveQueryInterface(nullptr), 1);
  EXPECT_EQ(plugin.deinitialise(), 0);
}

// In silence every ball sinks below the floor: the floor alone fills the bottom of the picture,
// the top is black, and so is the last column. Tall pictures are drawn down to their last row.
TEST_F(FerrantPlugin, SilenceShowsTheTexturedFloorAtTheBottomAtAnyHeight) {
  struct Case {
    const char* what;
    bool texture;
    int width, height, pitch;
  };
  const Case cases[] = {
      {"with tex.bmp", true, 64, 48, 64},
      {"without tex.bmp", false, 80, 45, 83},
      {"taller than 2000 rows", true, 24, 2400, 31},
  };
  const uint32_t colour = 0x00C08040;
  const uint32_t shown = (0xC0 * 65025 >> 16) << 16 | (0x80 * 65025 >> 16) << 8 | (0x40 * 65025 >> 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("tex.bmp");
    if (c.texture) writeTexture(colour);
    ASSERT_EQ(plugin.initialise(), 1);
    Picture picture(c.width, c.height, c.pitch, 0x00FFFFFF);
    FrameData silence = testing_support::silentFrame();
    for (int frame = 0; frame < 2; ++frame) ASSERT_EQ(picture.render(plugin, silence), 1);
    const uint32_t expected = c.texture ? shown : FallbackColour;
    for (int y = 0; y < c.height; ++y) {
      ASSERT_EQ(picture.at(c.width - 1, y), 0u) << "last column, row " << y;
      int lit = 0;
      for (int x = 0; x < c.width - 1; ++x) {
        const uint32_t pixel = picture.at(x, y);
        ASSERT_TRUE(pixel == 0 || pixel == expected) << x << "," << y << ": " << std::hex << pixel;
        lit += pixel == expected;
      }
      // Rounding the corners to whole pixels may cull a sliver triangle and leave a pixel open.
      if (y < c.height * 65 / 100) {
        ASSERT_EQ(lit, 0) << "row " << y;
      } else if (y >= c.height * 97 / 100) {
        ASSERT_GE(lit, (c.width - 1) * 9 / 10) << "row " << y;
      }
    }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST_F(FerrantPlugin, ALoudBandLiftsItsBallOutOfTheFloor) {
  plugin.initialise();
  Picture picture(64, 48);
  const auto upperHalfLit = [&] {
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 64; ++x)
        if (picture.at(x, y) != 0) return true;
    return false;
  };
  FrameData silence = testing_support::silentFrame();
  picture.render(plugin, silence);
  EXPECT_FALSE(upperHalfLit());
  // Band 1 (bins 9..17) at 8 settles near 8: its ball rises to y = 20 - sqrt(240), about 4.5.
  FrameData band = testing_support::spectrumBandFrame(0, 9, 17, 8);
  for (int frame = 0; frame < 150; ++frame) picture.render(plugin, band);
  EXPECT_TRUE(upperHalfLit());
}

}  // namespace
