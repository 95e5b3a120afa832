// The plug-in scan over the plug-ins built in this tree, and starting the selected plug-in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "plugin_harness.h"
#include "platform/file_search.h"
#include "settings_fixture.h"

namespace fs = std::filesystem;

namespace {

using host_testing::SettingsFixture;

// The display name a plug-in file reports, read straight from its descriptor.
std::string descriptorName(const std::string& file) {
  testing_support::PluginLibrary library(file);
  return library.descriptor().name;
}

std::vector<std::string> builtPlugins(const std::string& folder, const char* mask) {
  std::vector<std::string> names;
  for (const auto& entry : platform::listDirectory(std::string(KELVARA_PLUGIN_TREE) + "/" + folder, mask))
    if (!entry.isDirectory) names.push_back(entry.name);
  return names;
}

class PluginScan : public SettingsFixture {
 protected:
  int find(const host::TFormSettings& form, const std::string& fileName) {
    const auto& items = form.ListViewPlugins.Items;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Data.FileName == fileName) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(PluginScan, ListsTheBuiltPluginsWithNamesAndKinds) {
  const std::vector<std::string> sonique = builtPlugins("Sonique Plugins", "*.svp");
  const std::vector<std::string> bassBox = builtPlugins("BassBox Plugins", "*.dll");
  ASSERT_FALSE(sonique.empty()) << "no plug-in built in " << KELVARA_PLUGIN_TREE;
  fs::copy(KELVARA_PLUGIN_TREE, programFolder + "Plugins", fs::copy_options::recursive);
  const std::string soniqueFolder = programFolder + "Plugins/Sonique Plugins/";
  // A plug-in in a sub-folder, files that are no plug-in, a pipe and a link back up.
  copyPluginFile(soniqueFolder + sonique.back(), "Sonique Plugins/Nested/Copy.svp");
  addPluginFile("Sonique Plugins/Broken.svp");
  addPluginFile("Sonique Plugins/Empty.svp", "");
  ASSERT_EQ(mkfifo((soniqueFolder + "Pipe.svp").c_str(), 0600), 0);
  fs::create_directory_symlink("..", soniqueFolder + "Nested/Up");
  addPluginFile("WinAmp Plugins/Classic.Vis.dll");
  addPluginFile("WinAmp Plugins/readme.txt");

  auto form = openForm();
  const auto& items = form->ListViewPlugins.Items;
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].Data.FileName, soniqueFolder + "Nested/Copy.svp") << "sub-folders first";
  EXPECT_EQ(items[0].Caption, descriptorName(soniqueFolder + sonique.back()));

  int lastSonique = 0;
  for (const std::string& file : sonique) {
    const int index = find(*form, soniqueFolder + file);
    ASSERT_GE(index, 1) << file << " is not listed after the nested copy";
    EXPECT_EQ(items[index].Caption, descriptorName(soniqueFolder + file)) << file;
    EXPECT_EQ(items[index].SubItems, (std::vector<std::string>{"Sonique"})) << file;
    EXPECT_EQ(items[index].Data.PluginType, 0) << file;
    lastSonique = std::max(lastSonique, index);
  }
  for (const char* rejected : {"Broken.svp", "Empty.svp", "Pipe.svp"})
    EXPECT_EQ(find(*form, soniqueFolder + rejected), -1) << rejected;

  const int winamp = find(*form, programFolder + "Plugins/WinAmp Plugins/Classic.Vis.dll");
  ASSERT_GT(winamp, lastSonique) << "the Winamp folder is scanned second";
  EXPECT_EQ(items[winamp].Caption, "Classic.Vis");
  EXPECT_EQ(items[winamp].SubItems, (std::vector<std::string>{"Winamp"}));
  EXPECT_EQ(items[winamp].Data.PluginType, 1);

  for (const std::string& file : bassBox) {
    const std::string path = programFolder + "Plugins/BassBox Plugins/" + file;
    const int index = find(*form, path);
    ASSERT_GT(index, winamp) << file;
    EXPECT_EQ(items[index].Caption, descriptorName(path)) << file;
    EXPECT_EQ(items[index].SubItems, (std::vector<std::string>{"Sonique"})) << file;
  }
  EXPECT_EQ(items.size(), sonique.size() + bassBox.size() + 2);

  // Selecting enables "Config..." for the Winamp kind only.
  form->SelectPlugin(winamp);
  EXPECT_TRUE(form->ButtonConfig.Enabled);
  form->SelectPlugin(0);
  EXPECT_FALSE(form->ButtonConfig.Enabled);
}

// Two plug-ins with one name both appear; the stored name picks the first.
TEST_F(PluginScan, DuplicateNamesBothListedStoredNamePicksTheFirst) {
  const std::vector<std::string> sonique = builtPlugins("Sonique Plugins", "*.svp");
  ASSERT_FALSE(sonique.empty());
  const std::string built = std::string(KELVARA_PLUGIN_TREE) + "/Sonique Plugins/" + sonique[0];
  copyPluginFile(built, "Sonique Plugins/A.svp");
  copyPluginFile(built, "Sonique Plugins/B.svp");
  writeSettings("[Settings]\nActivePlugin=" + descriptorName(built) + "\n");
  auto form = openForm();
  ASSERT_EQ(form->ListViewPlugins.Items.size(), 2u);
  form->LoadSettings(false);
  ASSERT_EQ(form->ListViewPlugins.ItemIndex(), 0);
  EXPECT_EQ(form->ListViewPlugins.Selected()->Data.FileName,
            programFolder + "Plugins/Sonique Plugins/A.svp");
}

// Records the frames that reach the plug-in's window.
class FrameCounter : public engine::PixelSink {
 public:
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    lastWidth = width;
    lastHeight = height;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    *pitch = width;
    return pixels.data();
  }
  void endFrame() override { ++frames; }
  int frames = 0, lastWidth = 0, lastHeight = 0;
  std::vector<uint32_t> pixels;
};

TEST_F(PluginScan, StartSelectedPluginStartsReplacesAndReportsFailure) {
  const std::vector<std::string> sonique = builtPlugins("Sonique Plugins", "*.svp");
  ASSERT_FALSE(sonique.empty());
  copyPluginFile(std::string(KELVARA_PLUGIN_TREE) + "/Sonique Plugins/" + sonique[0],
                 "Sonique Plugins/" + sonique[0]);
  addPluginFile("WinAmp Plugins/Classic.dll");
  auto form = openForm();
  form->LoadSettings(false);
  ASSERT_EQ(form->ListViewPlugins.ItemIndex(), 0);

  FrameCounter window;
  ASSERT_TRUE(form->StartSelectedPlugin(&window, 64, 48, 7));
  const HSFX first = form->ActivePluginHandle;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(form->RenderHandle, &window);
  EXPECT_EQ(form->RenderChannel, 7u);
  BASS_SFX_PluginRender(first, 7, nullptr);  // draws into the window given at start
  EXPECT_EQ(window.frames, 1);
  EXPECT_EQ(window.lastWidth, 64);
  EXPECT_EQ(window.lastHeight, 48);

  ASSERT_TRUE(form->StartSelectedPlugin(&window, 32, 16, 1));
  EXPECT_NE(form->ActivePluginHandle, 0u);
  EXPECT_NE(form->ActivePluginHandle, first);
  EXPECT_EQ(BASS_SFX_PluginGetNameW(first), nullptr) << "the earlier plug-in was freed";

  // A Winamp-kind file is not a plug-in the engine can start.
  form->SelectPlugin(1);
  EXPECT_FALSE(form->StartSelectedPlugin(&window, 32, 16, 1));
  EXPECT_EQ(form->ActivePluginHandle, 0u);
}

TEST_F(PluginScan, EmptyListStartsNothing) {
  auto form = openForm();
  form->LoadSettings(false);
  FrameCounter window;
  EXPECT_TRUE(form->StartSelectedPlugin(&window, 64, 48, 1));
  EXPECT_EQ(form->ActivePluginHandle, 0u);
  EXPECT_EQ(form->RenderChannel, 1u);
}

}  // namespace
