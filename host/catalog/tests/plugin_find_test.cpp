// --plugin NAME in every program: which plug-in file a name on the command line stands for.
#include "catalog/plugin_find.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string testPlugin(const std::string& name) {
  return std::string(TEST_PLUGIN_DIR) + "/" + name + "/" + name + ".svp";
}

TEST(FindPlugin, ByPathThenFileNameThenDisplayNameIgnoringCase) {
  const fs::path root = fs::temp_directory_path() / ("kelvara-choice-" + std::to_string(getpid()));
  fs::create_directories(root / "Sonique Plugins" / "Deep");
  fs::create_directories(root / "BassBox Plugins");
  // File names that differ from the display names inside ("Alpha", "Beta", "Gamma").
  fs::copy_file(testPlugin("named_beta"), root / "Sonique Plugins" / "Alpha.svp");
  fs::copy_file(testPlugin("named_gamma"), root / "Sonique Plugins" / "Deep" / "Second.svp");
  fs::copy_file(testPlugin("named_alpha"), root / "BassBox Plugins" / "Third.dll");
  fs::copy_file(testPlugin("named_alpha"), root / "Sonique Plugins" / "Unlisted.txt");
  const std::string base = root.string() + "/";
  struct Case {
    std::string name;
    std::string file;  // empty: none
  };
  const Case cases[] = {
      {"alpha", base + "Sonique Plugins/Alpha.svp"},         // the file name wins
      {"BETA", base + "Sonique Plugins/Alpha.svp"},          // display name of Alpha.svp
      {"second", base + "Sonique Plugins/Deep/Second.svp"},  // in a sub-folder
      {"Gamma", base + "Sonique Plugins/Deep/Second.svp"},
      {"third", base + "BassBox Plugins/Third.dll"},
      {"Unlisted", ""},  // not a plug-in file of the scan
      {"Delta", ""},
      {"", ""},
      // A path names the listed file there, written in any way that leads to it.
      {base + "Sonique Plugins/Deep/Second.svp", base + "Sonique Plugins/Deep/Second.svp"},
      {base + "Sonique Plugins/Deep/../Alpha.svp", base + "Sonique Plugins/Alpha.svp"},
      {base + "Sonique Plugins/Unlisted.txt", ""},
      {base + "Sonique Plugins/Missing.svp", ""},
  };
  std::vector<host::PluginEntry> scanned;
  host::scanPluginFolders(base, [&](const host::PluginEntry& plugin) {
    scanned.push_back(plugin);
    return true;
  });
  for (const Case& c : cases) {
    EXPECT_EQ(host::findPlugin(base, c.name).value_or(""), c.file) << c.name;
    // The same answer from a scan already made.
    EXPECT_EQ(host::findPlugin(scanned, c.name).value_or(""), c.file) << c.name;
  }
  fs::remove_all(root);
}

}  // namespace
