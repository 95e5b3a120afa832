// Preset and palette switches and the file lists they pick from.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime_random.h"
#include "test_support.h"

namespace orbelle {
namespace {

using testing_fixtures::EngineWithPicture;
using testing_fixtures::section;
using testing_fixtures::TemporaryFolder;

// Three presets told apart by their Angle; two palettes by Color1.
struct PresetFolder {
  PresetFolder() {
    for (int i = 0; i < 3; ++i) {
      std::string keys = "Angle=";  // built by appending: GCC 12 misreads a chain of "+"
      keys.append(std::to_string(100 + i)).append("\nNEffect=1\nEffect0=2 1 10 990 0 0 ");
      keys.append(std::to_string(50 + i)).append(" 1\n");
      folder.file(std::string(1, 'p').append(std::to_string(i)).append(".oss"), section(keys));
    }
    folder.file("a.osp", section("Color1=0x000001\n"));
    folder.file("b.osp", section("Color1=0x000002\n"));
    folder.file("notes.oss", "[Other]\nAngle=1\n");       // no Orbelle section
    folder.file("blank.oss", "[Orbelle 0.5]\n\n");        // an empty section
    folder.file("readme.txt", section("Angle=1\n"));      // another mask
    std::filesystem::create_directory(folder.path() + "/sub.oss");
  }
  TemporaryFolder folder;
};

void useFolder(FigureEngine& engine, const std::string& folder, int32_t settings, int32_t delay) {
  engine.settingsDir = folder;  // without the final slash: the scan adds it
  scanLists(engine);
  engine.settingsMode = settings;
  engine.settingsDelay = delay;
}

// Angles of the presets loaded over `frames` frames (0 where no switch happened).
std::vector<int32_t> switches(EngineWithPicture& t, int frames) {
  std::vector<int32_t> angles;
  for (int i = 0; i < frames; ++i) {
    t.engine.angle = 0;
    t.render(testing_fixtures::silence());
    t.engine.finishRebuild();
    angles.push_back(t.engine.angle);
  }
  return angles;
}

TEST(Lists, OnlyFilesWithANonEmptySectionInNameOrder) {
  PresetFolder presets;
  EngineWithPicture t(8, 8);
  useFolder(t.engine, presets.folder.path(), 1, 1);
  const std::string prefix = presets.folder.path() + "/";
  EXPECT_EQ(t.engine.presetList, (std::vector<std::string>{prefix + "p0.oss", prefix + "p1.oss", prefix + "p2.oss"}));
  EXPECT_EQ(t.engine.paletteList, (std::vector<std::string>{prefix + "a.osp", prefix + "b.osp"}));
  useFolder(t.engine, presets.folder.path() + "/missing", 1, 1);
  EXPECT_TRUE(t.engine.presetList.empty());
  EXPECT_TRUE(t.engine.paletteList.empty());
}

TEST(Lists, AFolderOfThousandsOfFilesListsAtMostTheLimit) {
  TemporaryFolder folder;
  for (size_t i = 0; i < MaxListEntries + 5; ++i) folder.file(std::to_string(i) + ".osp", section("Color1=1\n"));
  EngineWithPicture t(8, 8);
  useFolder(t.engine, folder.path(), 1, 1);
  EXPECT_EQ(t.engine.paletteList.size(), MaxListEntries);
}

TEST(PresetSwitch, InOrderRandomNeverAndRebuildOnly) {
  PresetFolder presets;
  {
    EngineWithPicture t(16, 12);
    useFolder(t.engine, presets.folder.path(), 1, 2);
    // Frames 2, 4, 6, 8: index (counter / 2) mod 3 = 1, 2, 0, 1; the switch frames draw nothing.
    EXPECT_EQ(switches(t, 8), (std::vector<int32_t>{0, 101, 0, 102, 0, 100, 0, 101}));
    EXPECT_EQ(t.engine.effectT, 51) << "the new maps are in use";
    ASSERT_NE(t.engine.currentMap, nullptr);
  }
  {
    EngineWithPicture t(16, 12);
    useFolder(t.engine, presets.folder.path(), 2, 1);
    platform::srand(11);
    const std::vector<int32_t> angles = switches(t, 40);
    for (size_t i = 1; i < angles.size(); ++i) {
      EXPECT_GE(angles[i], 100);
      EXPECT_LE(angles[i], 102);
    }
  }
  {
    EngineWithPicture t(16, 12);
    useFolder(t.engine, presets.folder.path(), 0, 1);
    EXPECT_EQ(switches(t, 5), std::vector<int32_t>(5, 0));
    useFolder(t.engine, presets.folder.path(), 1, 0);
    EXPECT_EQ(switches(t, 5), std::vector<int32_t>(5, 0)) << "a delay of 0 never switches";
  }
  {
    // Settings 3: every delay one frame is skipped and the maps rebuilt, no file read.
    EngineWithPicture t(16, 12);
    useFolder(t.engine, presets.folder.path(), 3, 2);
    t.engine.effects.push_back({Effect{.type = 2, .p2 = 900, .extra = 5}, nullptr});
    t.engine.effectT = 0;
    t.render(testing_fixtures::silence());
    t.engine.effectT = 0;
    t.render(testing_fixtures::silence());  // counter 2: the switch
    t.engine.finishRebuild();
    EXPECT_EQ(t.engine.angle, 500) << "nothing was loaded";
    EXPECT_EQ(t.engine.effectT, 5) << "the maps were rebuilt";
  }
}

TEST(PresetSwitch, ASinglePresetNeverSwitches) {
  TemporaryFolder folder;
  folder.file("only.oss", section("Angle=123\n"));
  EngineWithPicture t(16, 12);
  useFolder(t.engine, folder.path(), 1, 1);
  EXPECT_EQ(switches(t, 6), std::vector<int32_t>(6, 0));
}

TEST(PaletteSwitch, ColoursOnlyAndEveryFrameWhileTheCounterRests) {
  PresetFolder presets;
  EngineWithPicture t(16, 12);
  useFolder(t.engine, presets.folder.path(), 0, 0);
  t.engine.palsMode = 1;
  t.engine.palsDelay = 3;
  t.engine.angle = 77;
  std::vector<uint32_t> picked;
  for (int i = 0; i < 9; ++i) {
    t.engine.centre.quiet = 0;
    t.render(testing_fixtures::silence());
    picked.push_back(t.engine.centre.quiet);
  }
  EXPECT_EQ(picked, (std::vector<uint32_t>{0, 0, 2, 0, 0, 1, 0, 0, 2}));  // (3 / 3) mod 2 = 1 -> b
  EXPECT_EQ(t.engine.angle, 77) << "a palette holds no figure keys";

  // The counter rests while maps are rebuilt; a palette is picked on every such frame.
  t.engine.frameCounter = 2;
  t.engine.effects.clear();
  t.engine.effects.push_back({Effect{.type = 8, .p1 = 20000, .p2 = 64, .p3 = 64, .p4 = 1 << 30}, nullptr});
  t.resize(200, 150);
  t.render(testing_fixtures::silence());  // counter 3, built on this thread
  t.engine.startBackgroundRebuild();
  for (int i = 0; i < 3 && t.engine.rebuildBusy(); ++i) {
    t.engine.centre.quiet = 0;
    frameStep(t.engine, 200, 150, 1, 1, 0, 0);
    if (t.engine.rebuildBusy()) {
      EXPECT_EQ(t.engine.frameCounter, 3u);
      EXPECT_EQ(t.engine.centre.quiet, 2u);
    }
  }
  t.engine.finishRebuild();
}

}  // namespace
}  // namespace orbelle
