#pragma once
// The plug-in files of the build tree (or an installed tree): everything under Plugins/ beside
// the program whose name ends in .svp or .dll.
#include <string>
#include <vector>

namespace tools {

struct PluginFile {
  std::string path;  // absolute
  std::string stem;  // file name without folder and extension
};

std::vector<PluginFile> findPluginFiles(const std::string& pluginRoot);
std::string defaultPluginRoot();  // <program folder>/Plugins

// The display name the engine reports for a plug-in file, or an empty string and the reason when
// it does not load or has no name (the settings dialog does not list such a plug-in). Loads the
// plug-in without starting it.
std::string displayName(const std::string& path, std::string& error);

// A plug-in named by path, by file name without extension, or by display name (ignoring case),
// checked by loading it once. Returns an empty string and the reason when there is none or it
// does not load.
std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginRoot,
                          std::string& error);

}  // namespace tools
