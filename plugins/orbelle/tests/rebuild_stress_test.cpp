// Preset switches, size changes and settings loads while maps are rebuilt in the background.
// Built with -fsanitize=thread (KELVARA_THREAD_SANITIZE) this is the check for data races.
#include <gtest/gtest.h>

#include "test_support.h"

namespace orbelle {
namespace {

using testing_fixtures::EngineWithPicture;
using testing_fixtures::section;
using testing_fixtures::TemporaryFolder;

TEST(RebuildUnderLoad, SwitchesAndSizeChangesNeverUseMapsOfAnotherSize) {
  TemporaryFolder folder;
  // A slow mosaic, a chain and a jitter, so that rebuilds overlap frames and size changes.
  folder.file("slow.oss", section("NEffect=1\nEffect0=8 1 20000 64 64 400 40 3\n"));
  folder.file("chain.oss", section("NEffect=2\nEffect0=2 1 20 990 0 0 40 0\nEffect1=5 2 9 9 2 2 40 2\n"));
  folder.file("jitter.oss", section("NEffect=2\nEffect0=6 2 2 2 0 0 40 2\nEffect1=4 1 20 20 9 9 40 1\n"));
  folder.file("a.osp", section("Color1=0x102030\n"));
  folder.file("b.osp", section("Color1=0x302010\n"));
  const std::string settings = folder.file(
      "settings.ini", section("SettingsDir=" + folder.path() + "\nSettings=2\nSettingsDelay=3\n"
                              "Pals=2\nPalsDelay=2\nStereo=5\nCenterChannel=1\n"));
  EngineWithPicture t(64, 48);
  t.engine.LoadListKeys(settings);
  scanLists(t.engine);
  ASSERT_EQ(t.engine.presetList.size(), 3u);
  const std::pair<int32_t, int32_t> sizes[] = {{64, 48}, {97, 31}, {1, 1}, {120, 90}, {33, 70}};
  int rebuildsSeen = 0;
  for (int frame = 0; frame < 240; ++frame) {
    if (frame % 7 == 0) {
      const auto [w, h] = sizes[(frame / 7) % 5];
      t.resize(w, h);
    }
    if (frame == 120) {  // as loadSettings does
      t.engine.finishRebuild();
      t.engine.LoadListKeys(settings);
      scanLists(t.engine);
    }
    t.render(testing_fixtures::peaks(1 + frame % 50, 150, 2 + frame % 70, 90));
    rebuildsSeen += t.engine.rebuildBusy();
    if (t.engine.currentMap) {
      ASSERT_EQ(t.engine.currentMap->width, t.width) << frame;
      ASSERT_EQ(t.engine.currentMap->height, t.height) << frame;
    }
  }
  t.engine.finishRebuild();
  EXPECT_GT(rebuildsSeen, 0) << "no frame met a running rebuild";
}

}  // namespace
}  // namespace orbelle
