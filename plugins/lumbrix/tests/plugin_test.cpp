/*
 * Checks the plug-in from two sides. The first two tests load the built library and go through its
 * descriptor, so they see only return values and pixels. The last one calls start and renderFrame
 * on its own State, which lets it choose the tick count and look at the sprites and palette.
 * Wherever pictures matter, the working directory points at a temporary folder while the plug-in
 * starts, and is put back before any frame is drawn.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bitmap_fixture.h"
#include "plugin_harness.h"
#include "state.h"

namespace lumbrix {
namespace {

using fixture::flatBitmap;
using fixture::TemporaryFolder;
using fixture::writeFile;
using testing_support::Picture;
using testing_support::PluginLibrary;

TEST(LumbrixPlugin, DescriptorAndEntryPointResults) {
  PluginLibrary library(LUMBRIX_PATH);
  PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 1u);
  EXPECT_STREQ(plugin.name, "Lumbrix");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum));
  // Saving and loading report 1 even for a path whose folder does not exist.
  EXPECT_EQ(plugin.saveSettings("/nonexistent/settings.ini"), 1);
  EXPECT_EQ(plugin.loadSettings("/nonexistent/settings.ini"), 1);
  EXPECT_EQ(plugin.clicked(1, 2, 3), 1);
  EXPECT_EQ(plugin.receiveQueryInterface(nullptr), 1);
  EXPECT_EQ(plugin.deinitialise(), 0);
}

// Sprites and pictures beside the plug-in, some of them broken: the plug-in starts with the good
// ones and draws inside the picture at odd sizes.
TEST(LumbrixPlugin, RunsWithGoodAndBrokenPicturesInItsFolder) {
  const TemporaryFolder folder("lumbrix-plugin");
  writeFile(folder.path() / "lumbrix_particle_dot.bmp", flatBitmap(9, 9, 255));
  // Thirty bytes end before the 54 bytes of ordinary bitmap headers are complete.
  writeFile(folder.path() / "lumbrix_particle_cut.bmp", std::vector<uint8_t>(30, 1));
  writeFile(folder.path() / "lumbrix_particle_empty.bmp", {});
  writeFile(folder.path() / "lumbrix_picture_big.bmp", flatBitmap(300, 280, 128));
  // Claims 60000 x 60000 pixels with only three bytes given; the product, 3600000000, no longer
  // fits a signed 32-bit integer.
  writeFile(folder.path() / "lumbrix_picture_liar.bmp", fixture::bitmapBytes(60000, 60000, {1, 2, 3}));
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  PluginLibrary library(LUMBRIX_PATH);
  PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.initialise(), 1);
  std::filesystem::current_path(before);

  // Both sides of the field's 256: a single pixel, a width one past it, and a height of more than
  // two fields.
  const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {257, 2}, {40, 515}};
  for (const auto& [width, height] : sizes) {
    // The pitch leaves 7 spare pixels per row, so a write past the right edge shows up in
    // outsideUntouched.
    Picture picture(width, height, width + 7);
    for (int frame = 0; frame < 20; ++frame) {
      FrameData audio = testing_support::sineFrame(frame * 33u, 2, 100, static_cast<uint8_t>(frame * 13));
      ASSERT_EQ(picture.render(plugin, audio), 1);
    }
    EXPECT_TRUE(picture.outsideUntouched()) << width << "x" << height;
  }
}

// With the clock in the test's hands: sprites from the folder end up in the field and so on the
// screen, whose pixels are palette colours.
TEST(LumbrixPlugin, SpritesAppearOnTheScreenThroughThePalette) {
  const TemporaryFolder folder("lumbrix-frame");
  writeFile(folder.path() / "lumbrix_particle_dot.bmp", flatBitmap(9, 9, 255));
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  auto state = std::make_unique<State>();
  start(*state);
  std::filesystem::current_path(before);
  ASSERT_EQ(state->sprites.size(), 1u);

  Picture picture(320, 200);
  const FrameData loud = testing_support::sineFrame(0, 2, 100, 200);
  uint32_t now = 5000;
  // Sixty frames of 500 ms run from tick 5000 to 34500, time enough for patterns to fade in and
  // leave their stamps.
  for (int frame = 0; frame < 60; ++frame, now += 500)
    renderFrame(*state, picture.pixels(), 320, 200, 320, loud, now);
  EXPECT_EQ(state->frameCounter, 60u);
  int lit = 0;
  for (const uint32_t pixel : picture.visible()) {
    lit += pixel != 0;
    ASSERT_NE(std::find(state->palette.begin(), state->palette.end(), pixel), state->palette.end());
  }
  EXPECT_GT(lit, 100);
}

}  // namespace
}  // namespace lumbrix
