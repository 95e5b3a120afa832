/*
 * Drives the built library through its descriptor, the way a host does, instead of linking to its
 * functions. The tests check the descriptor's fields, that two loads give identical pictures, and
 * that rendering stays inside pictures whose pitch exceeds their width.
 */
#include <gtest/gtest.h>

#include "plugin_harness.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;

TEST(MirrowenPlugin, Descriptor) {
  PluginLibrary library(MIRROWEN_PATH);
  PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Mirrowen");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireSpectrum));
}

// The generator is never seeded: every load paints the same dots and shows the same pictures.
std::vector<std::vector<uint32_t>> renderedFrames() {
  // Six frames advance the generator and the frame counter, so two calls can agree only if the
  // state starts over with the library.
  PluginLibrary library(MIRROWEN_PATH);
  PluginDescriptor& plugin = library.descriptor();
  // A missing file gives DotDiv 100 rather than the initial 150, hence 49 dots in the first frame
  // and not 33.
  plugin.loadSettings("/nonexistent/mirrowen.ini");
  plugin.initialise();
  std::vector<std::vector<uint32_t>> frames;
  Picture picture(64, 40, 67);
  for (int frame = 0; frame < 6; ++frame) {
    // The last argument runs from 0 to 200, so the cast loses nothing.
    FrameData audio = testing_support::sineFrame(frame * 33u, 2, 100, static_cast<uint8_t>(40 * frame));
    EXPECT_EQ(picture.render(plugin, audio), 1);
    frames.push_back(picture.visible());
  }
  EXPECT_TRUE(picture.outsideUntouched());
  return frames;
}

TEST(MirrowenPlugin, EveryLoadShowsTheSamePictures) {
  const auto first = renderedFrames();
  const auto second = renderedFrames();
  EXPECT_EQ(first, second);
  int lit = 0;
  for (const uint32_t pixel : first.back()) lit += pixel != 0;
  EXPECT_GT(lit, 100) << "the first frame's 49 dots show";
}

TEST(MirrowenPlugin, RendersAtOddSizesAndPitches) {
  PluginLibrary library(MIRROWEN_PATH);
  PluginDescriptor& plugin = library.descriptor();
  plugin.initialise();  // without settings: DotDiv 150
  FrameData loud = testing_support::sineFrame(0, 3, 127, 255);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 5}, std::pair{7, 3}, std::pair{33, 33}}) {
    Picture picture(w, h, w + 3);
    ASSERT_EQ(picture.render(plugin, loud), 1);
    EXPECT_TRUE(picture.outsideUntouched()) << w << "x" << h;
  }
}

}  // namespace
