// Every plug-in with a settings file that the shared reader refuses (larger than 1 MiB, a FIFO, a
// folder, a link to /dev/zero): loading and saving return at once and leave the file as it was,
// since what could not be read must never be written over. A large file that can be read keeps
// every line of the other sections.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "plugin_harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Picture;
using testing_support::PluginLibrary;

std::string pluginPath;  // from the command line

std::string notes(size_t bytes) {
  std::string text = "[Notes]\n";
  for (int line = 0; text.size() < bytes; ++line) text += "note" + std::to_string(line) + "=" + std::string(60, 'n') + "\n";
  return text;
}

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Loads the settings, draws a frame and saves them again, as the engine does for one render.
void loadDrawAndSave(const std::string& settings) {
  PluginLibrary library(pluginPath);
  PluginDescriptor& plugin = library.descriptor();
  // Entry points a plug-in leaves empty are not called, as the engine does.
  if (plugin.loadSettings) plugin.loadSettings(settings.c_str());
  if (plugin.initialise) plugin.initialise();
  Picture picture(64, 48);
  FrameData data = testing_support::sineFrame(0, 4, 100, 120);
  if (plugin.render) picture.render(plugin, data);
  if (plugin.saveSettings) plugin.saveSettings(settings.c_str());
  if (plugin.deinitialise) plugin.deinitialise();
}

class SettingsFiles : public ::testing::Test {
 protected:
  SettingsFiles() : folder_(fs::path(::testing::TempDir()) / ("settings-files-" + std::to_string(getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~SettingsFiles() override { fs::remove_all(folder_); }
  fs::path file(const std::string& name) const { return folder_ / name; }

 private:
  fs::path folder_;
};

TEST_F(SettingsFiles, WhatCannotBeReadIsNeverWrittenOver) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> unchanged;
  };
  const std::string tooLarge = notes((size_t{1} << 20) + 4096);
  const Case cases[] = {
      {"a file larger than 1 MiB", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << tooLarge; },
       [&](const fs::path& p) { return contentOf(p) == tooLarge; }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); },
       [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)) && fs::is_empty(p); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
  };
  int index = 0;
  for (const Case& c : cases) {
    const fs::path settings = file("Plugins" + std::to_string(index++) + ".ini");
    c.make(settings);
    loadDrawAndSave(settings.string());
    EXPECT_TRUE(c.unchanged(settings)) << c.what;
    fs::remove_all(settings);
  }
}

TEST_F(SettingsFiles, ALargeFileThatCanBeReadKeepsItsOtherSections) {
  const std::string large = notes(300 * 1024);
  const fs::path settings = file("Plugins.ini");
  std::ofstream(settings, std::ios::binary) << large;
  loadDrawAndSave(settings.string());
  const std::string after = contentOf(settings);
  EXPECT_NE(after.find(large), std::string::npos) << "the [Notes] section changed";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: settings_files_tests PLUGIN-FILE\n");
    return 2;
  }
  pluginPath = fs::absolute(argv[1]).string();
  // The engine makes the plug-in's folder current before it creates the plug-in.
  fs::current_path(fs::path(pluginPath).parent_path());
  return RUN_ALL_TESTS();
}
