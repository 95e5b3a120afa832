#include "plugin_catalog.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "engine/bass_sfx.h"
#include "platform/app_folders.h"

namespace fs = std::filesystem;

namespace tools {

std::vector<PluginFile> findPluginFiles(const std::string& pluginRoot) {
  std::vector<PluginFile> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(pluginRoot, error), end; !error && it != end;
       it.increment(error)) {
    const std::string extension = it->path().extension().string();
    if (!it->is_regular_file(error)) continue;
    if (strcasecmp(extension.c_str(), ".svp") != 0 && strcasecmp(extension.c_str(), ".dll") != 0)
      continue;
    files.push_back({fs::absolute(it->path()).string(), it->path().stem().string()});
  }
  std::sort(files.begin(), files.end(),
            [](const PluginFile& a, const PluginFile& b) { return strcasecmp(a.stem.c_str(), b.stem.c_str()) < 0; });
  return files;
}

std::string defaultPluginRoot() { return platform::programFolder() + "Plugins"; }

std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginRoot) {
  if (nameOrPath.find('/') != std::string::npos || fs::exists(nameOrPath)) {
    return fs::exists(nameOrPath) ? fs::absolute(nameOrPath).string() : std::string();
  }
  const auto files = findPluginFiles(pluginRoot);
  for (const auto& file : files)
    if (strcasecmp(file.stem.c_str(), nameOrPath.c_str()) == 0) return file.path;
  const std::string folder = fs::current_path().string();
  std::string found;
  for (const auto& file : files) {
    const HSFX handle = BASS_SFX_PluginCreateW(file.path.c_str(), nullptr, 1, 1, 0);
    const char* name = BASS_SFX_PluginGetNameW(handle);
    if (name && strcasecmp(name, nameOrPath.c_str()) == 0) found = file.path;
    BASS_SFX_PluginFree(handle);
    if (!found.empty()) break;
  }
  fs::current_path(folder);
  return found;
}

}  // namespace tools
