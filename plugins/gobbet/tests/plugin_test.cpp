#include <gtest/gtest.h>

#include <filesystem>

#include "plugin_harness.h"

using testing_support::Picture;
using testing_support::PluginLibrary;

namespace {

namespace fs = std::filesystem;

// Initialises a fresh copy of the library with `folder` as the current directory, where the
// engine would have put it: the plug-in's own folder.
struct Gobbet {
  PluginLibrary library{GOBBET_PATH};
  PluginDescriptor& plugin = library.descriptor();
  explicit Gobbet(const fs::path& folder) {
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    plugin.initialise();
    fs::current_path(before);
  }
};

TEST(GobbetPlugin, DescriptorValues) {
  PluginLibrary library(GOBBET_PATH);
  const PluginDescriptor& d = library.descriptor();
  EXPECT_EQ(d.version, 0u);
  EXPECT_STREQ(d.name, "Gobbet");
  EXPECT_EQ(d.requiredData, static_cast<uint32_t>(RequireSpectrum));
  EXPECT_EQ(d.saveSettings("/nonexistent/file.ini"), 1);
  EXPECT_EQ(d.loadSettings("/nonexistent/file.ini"), 1);
}

// Beside the built plug-in lies our gobbet.bmp: the picture is drawn. Without it nothing is.
TEST(GobbetPlugin, DrawsItsPictureAndNothingWithoutIt) {
  FrameData frame = testing_support::sineFrame(0, 3, 60, 40);
  {
    Gobbet gobbet(fs::path(GOBBET_PATH).parent_path());
    Picture picture(160, 90, 161, 0xABCDEFu);
    ASSERT_EQ(picture.render(gobbet.plugin, frame), 1);
    int changed = 0;
    for (uint32_t p : picture.visible()) changed += p != 0xABCDEFu;
    EXPECT_GT(changed, 160 * 90 / 2);
    EXPECT_TRUE(picture.outsideUntouched());
  }
  {
    Gobbet gobbet(fs::temp_directory_path());
    Picture picture(160, 90, 161, 0xABCDEFu);
    EXPECT_EQ(picture.render(gobbet.plugin, frame), 0);
    for (uint32_t p : picture.visible()) ASSERT_EQ(p, 0xABCDEFu);
  }
}

// With its picture read (the conformance run has none, so it only sees the refusal), every size
// from 1 x 1 to 3840 x 2160 and odd pitches, loud and quiet, one library going through all of
// them so the maps are rebuilt on each change.
TEST(GobbetPlugin, DrawsInsideThePictureAtEverySize) {
  Gobbet gobbet(fs::path(GOBBET_PATH).parent_path());
  struct Size {
    int width, height, pitch;
  };
  const Size sizes[] = {{1, 1, 1},    {1, 1, 9},      {3, 2, 8},          {2, 7, 5},
                        {5, 5, 5},    {17, 9, 29},    {300, 200, 333},    {1920, 1080, 1936},
                        {3840, 2160, 3840}, {4, 3, 4}};
  FrameData loudest = testing_support::sineFrame(0, 7, 127, 255);
  FrameData quiet = testing_support::sineFrame(33, 2, 20, 3);
  for (const Size& size : sizes) {
    Picture picture(size.width, size.height, size.pitch);
    for (FrameData* frame : {&loudest, &quiet}) {
      ASSERT_EQ(picture.render(gobbet.plugin, *frame), 1);
      ASSERT_TRUE(picture.outsideUntouched()) << size.width << "x" << size.height << " pitch " << size.pitch;
    }
  }
}

}  // namespace
