/*
 * Finds a plug-in by name in two passes over the plug-in folders: the directory entries first,
 * then the captions reported by a scan, which starts only when the first pass has returned
 * nothing.
 */
#include "plugin_choice.h"

#include <strings.h>

#include <filesystem>

#include "settings/plugin_folders.h"

namespace host {

std::optional<std::string> findPluginFile(const std::string& root, const std::string& name) {
  if (name.empty()) return std::nullopt;
  const auto same = [&](const std::string& text) { return strcasecmp(text.c_str(), name.c_str()) == 0; };
  // With an error code a missing folder gives an empty walk, not an exception from the
  // constructor.
  std::error_code error;
  for (const PluginFolder& folder : PluginFolders) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             root + folder.subFolder, std::filesystem::directory_options::skip_permission_denied,
             error)) {
      const std::string file = entry.path().string();
      // The extension is not part of the stem, so scannedFolderOf has to turn away files such as
      // Unlisted.txt.
      if (same(entry.path().stem().string()) && scannedFolderOf(root, file)) return file;
    }
  }
  std::optional<std::string> found;
  TFilesProcess walker;
  scanPluginFolders(walker, root, [&](const PluginEntry& plugin) {
    if (same(plugin.caption)) found = plugin.fileName;
    return !found;
  });
  return found;
}

}  // namespace host
