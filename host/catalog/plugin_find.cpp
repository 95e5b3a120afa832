/*
 * Resolves a user's name to the path of one plug-in file. Both public overloads gather their paths
 * in scan order and hand them to one shared matcher, with a callback for display names. That
 * callback runs last because the overload taking a root must start a scan to answer it.
 */
#include "catalog/plugin_find.h"

#include <strings.h>

#include <filesystem>
#include <functional>

namespace host {
namespace {

bool sameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Drops the last extension only: "Quenby.v2.svp" gives "Quenby.v2".
std::string stemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The order of plugin_find.h over `files` (in scan order); `byDisplayName` is asked only when
// neither a path nor a file name matches.
std::optional<std::string> findInOrder(
    const std::vector<std::string>& files, const std::string& name,
    const std::function<std::optional<std::string>()>& byDisplayName) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    // Both sides are resolved, so a relative name or one through a link still meets its listed
    // file. The listed spelling is returned, not the user's. If the name can't be resolved, the
    // loop is skipped and the later steps still run.
    std::error_code error;
    const auto wanted = std::filesystem::weakly_canonical(name, error);
    for (size_t i = 0; !error && i < files.size(); ++i) {
      std::error_code ignored;
      if (std::filesystem::weakly_canonical(files[i], ignored) == wanted) return files[i];
    }
  }
  for (const std::string& file : files)
    if (sameName(stemOf(file), name)) return file;
  return byDisplayName();
}

}  // namespace

std::optional<std::string> findPlugin(const std::string& root, const std::string& name) {
  std::vector<std::string> files;
  for (PluginFile& file : listPluginFiles(root)) files.push_back(std::move(file.path));
  return findInOrder(files, name, [&] {
    std::optional<std::string> found;
    scanPluginFolders(root, [&](const PluginEntry& plugin) {
      if (sameName(plugin.caption, name)) found = plugin.fileName;
      // False ends the scan at the first match, so later files are not probed.
      return !found;
    });
    return found;
  });
}

std::optional<std::string> findPlugin(const std::vector<PluginEntry>& scanned,
                                      const std::string& name) {
  std::vector<std::string> files;
  for (const PluginEntry& plugin : scanned) files.push_back(plugin.fileName);
  return findInOrder(files, name, [&]() -> std::optional<std::string> {
    for (const PluginEntry& plugin : scanned)
      if (sameName(plugin.caption, name)) return plugin.fileName;
    return std::nullopt;
  });
}

}  // namespace host
