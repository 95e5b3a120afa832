#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture_writer.h"
#include "plugin_harness.h"

using testing_support::Picture;
using testing_support::PluginLibrary;

namespace {

namespace fs = std::filesystem;

// A fresh copy of the library for every test, initialised in `folder` (the engine makes the
// plug-in's folder current, and the picture is looked for there).
struct Castavel {
  PluginLibrary library{CASTAVEL16_PATH};
  PluginDescriptor& plugin = library.descriptor();
  explicit Castavel(const fs::path& folder) {
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    plugin.initialise();
    fs::current_path(before);
  }
};

class CastavelPlugin : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("castavel-plugin-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(CastavelPlugin, DescriptorAndEntryPoints) {
  Castavel castavel(folder);
  const PluginDescriptor& d = castavel.plugin;
  EXPECT_EQ(d.version, 1u);
  EXPECT_STREQ(d.name, "Castavel 1.6");
  EXPECT_EQ(d.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum));
  EXPECT_EQ(d.saveSettings("/nonexistent/file.ini"), 1);
  EXPECT_EQ(d.loadSettings("/nonexistent/file.ini"), 1);
  EXPECT_EQ(d.receiveQueryInterface(nullptr), 1);
  EXPECT_EQ(d.clicked(3, 4, 1), 1);
  EXPECT_EQ(d.deinitialise(), 0);
}

// Silence starts nothing; the picture fades to the floor of pattern 0 (red 15, green 7, blue 3).
TEST_F(CastavelPlugin, SilenceFadesToThePatternsFloor) {
  Castavel castavel(folder);
  Picture picture(64, 40, 67, 0x00FFFFFFu);
  FrameData silence = testing_support::silentFrame(0);
  for (int frame = 0; frame < 60; ++frame) {
    silence.milliseconds = 33u * frame;
    ASSERT_EQ(picture.render(castavel.plugin, silence), 1);
  }
  for (uint32_t p : picture.visible()) ASSERT_EQ(p, 0x000F0703u);
  EXPECT_TRUE(picture.outsideUntouched());
}

// The show's picture is "happy2000.bmp" of the current folder: a black one leaves the middle
// dark where the stand-in cone would light it.
TEST_F(CastavelPlugin, ShowsThePictureOfTheCurrentFolder) {
  std::vector<uint32_t> black(256 * 256, 0);
  std::string error;
  for (const bool withPicture : {false, true}) {
    if (withPicture) {
      ASSERT_TRUE(pictures::writeFile((folder / "happy2000.bmp").string(),
                                      pictures::encodeBmp24(black.data(), 256, 256), error)) << error;
    }
    Castavel castavel(folder);
    castavel.plugin.clicked(0, 0, 0);
    Picture picture(200, 200);
    FrameData quiet = testing_support::spectrumBandFrame(1000, 0, 9, 4);  // bass level 4: no bursts
    ASSERT_EQ(picture.render(castavel.plugin, quiet), 1);
    EXPECT_EQ(picture.at(100, 100), withPicture ? 0u : 0x00030303u) << "picture file: " << withPicture;
  }
}

}  // namespace
