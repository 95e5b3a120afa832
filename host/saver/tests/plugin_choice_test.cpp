// ssKelvara --plugin NAME: which plug-in file a name on the command line stands for.
#include "plugin_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string testPlugin(const std::string& name) {
  return std::string(TEST_PLUGIN_DIR) + "/" + name + "/" + name + ".svp";
}

TEST(PluginChoice, ByFileNameOrDisplayNameIgnoringCase) {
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
    const char* name;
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
  };
  for (const Case& c : cases) {
    const auto found = host::findPluginFile(base, c.name);
    EXPECT_EQ(found.value_or(""), c.file) << c.name;
  }
  fs::remove_all(root);
}

}  // namespace
