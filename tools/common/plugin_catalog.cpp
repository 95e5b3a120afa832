#include "plugin_catalog.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "catalog/plugin_find.h"
#include "plugin_probe.h"

#include "platform/app_folders.h"

namespace fs = std::filesystem;

namespace tools {

std::string defaultPluginRoot() { return host::pluginRoot(platform::programFolder()); }

std::vector<host::PluginFile> pluginFilesByName(const std::string& pluginRoot) {
  std::vector<host::PluginFile> files = host::listPluginFiles(pluginRoot);
  std::stable_sort(files.begin(), files.end(), [](const host::PluginFile& a, const host::PluginFile& b) {
    return strcasecmp(a.stem.c_str(), b.stem.c_str()) < 0;
  });
  return files;
}

std::string displayName(const std::string& path, std::string& error) {
  // Opened in a process of its own: a file that crashes or hangs while loading is refused.
  const isolation::PluginProbe probe = isolation::probePlugin(path);
  // The engine's refusals name the file; a crash, a hang or no process is said of the file here.
  if (probe.outcome == isolation::PluginProbe::Outcome::Refused) error = probe.problem;
  else if (probe.outcome != isolation::PluginProbe::Outcome::Usable) error = "\"" + path + "\": " + probe.problem;
  else if (probe.name.empty()) error = "\"" + path + "\" loads but gives no plug-in name";
  return probe.name;
}

std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginRoot,
                          std::string& error) {
  std::string found;
  // A file given outright is run whatever folder it lies in (a plug-in being developed, a
  // copy); the catalog's own path step finds only listed files.
  if (nameOrPath.find('/') != std::string::npos || fs::exists(nameOrPath)) {
    found = fs::absolute(nameOrPath).string();
  } else if (const auto file = host::findPlugin(pluginRoot, nameOrPath)) {
    found = *file;
  } else {
    error = "no plug-in named \"" + nameOrPath + "\" under " + pluginRoot;
    return {};
  }
  if (displayName(found, error).empty()) return {};
  return found;
}

}  // namespace tools
