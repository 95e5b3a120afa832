/*
 * Finds plug-in files on disk and turns what a user typed into the path of one that loads. The
 * directory walk only looks at file names; learning a display name costs a probe in a separate
 * process, so the lookup tries the cheap comparisons first and probes as late as it can.
 */
#include "plugin_catalog.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "plugin_probe.h"

#include "platform/app_folders.h"

namespace fs = std::filesystem;

namespace tools {

std::vector<PluginFile> findPluginFiles(const std::string& pluginRoot) {
  std::vector<PluginFile> files;
  std::error_code error;
  // The error code keeps the walk from throwing: a missing root gives an empty list.
  for (fs::recursive_directory_iterator it(pluginRoot, error), end; !error && it != end;
       it.increment(error)) {
    const std::string extension = it->path().extension().string();
    if (!it->is_regular_file(error)) continue;
    if (strcasecmp(extension.c_str(), ".svp") != 0 && strcasecmp(extension.c_str(), ".dll") != 0)
      continue;
    files.push_back({fs::absolute(it->path()).string(), it->path().stem().string()});
  }
  // Directory order is unspecified; sorting gives listings and lookups a steady order.
  std::sort(files.begin(), files.end(),
            [](const PluginFile& a, const PluginFile& b) { return strcasecmp(a.stem.c_str(), b.stem.c_str()) < 0; });
  return files;
}

std::string defaultPluginRoot() { return platform::programFolder() + "Plugins"; }

std::string displayName(const std::string& path, std::string& error) {
  // Opened in a process of its own: a file that crashes or hangs while loading is refused.
  const isolation::PluginProbe probe = isolation::probePlugin(path);
  if (probe.outcome != isolation::PluginProbe::Outcome::Usable) error = probe.problem;
  else if (probe.name.empty()) error = "\"" + path + "\" loads but gives no plug-in name";
  return probe.name;
}

std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginRoot,
                          std::string& error) {
  std::string found;
  // Anything with a slash counts as a path even if no such file exists; the probe at the end then
  // supplies the reason.
  if (nameOrPath.find('/') != std::string::npos || fs::exists(nameOrPath)) {
    found = fs::absolute(nameOrPath).string();
  } else {
    const auto files = findPluginFiles(pluginRoot);
    // When several files share a stem, the first in sorted order wins.
    for (const auto& file : files)
      if (found.empty() && strcasecmp(file.stem.c_str(), nameOrPath.c_str()) == 0) found = file.path;
    // Probes one file after another and stops at the first match. Their errors are dropped, since
    // a broken neighbour says nothing about the requested name.
    for (size_t i = 0; found.empty() && i < files.size(); ++i) {
      std::string ignored;
      if (strcasecmp(displayName(files[i].path, ignored).c_str(), nameOrPath.c_str()) == 0)
        found = files[i].path;
    }
    if (found.empty()) {
      error = "no plug-in named \"" + nameOrPath + "\" under " + pluginRoot;
      return {};
    }
  }
  if (displayName(found, error).empty()) return {};
  return found;
}

}  // namespace tools
