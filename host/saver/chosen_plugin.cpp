#include "chosen_plugin.h"

#include <strings.h>
#include <sys/stat.h>

#include "catalog/plugin_folders.h"

namespace host {
namespace {

bool sameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool isRegularFile(const std::string& fileName) {
  struct stat status {};
  return stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

using PluginPointer = std::unique_ptr<runner::PluginRunner>;

// The stored file started, when the scan lists it under the stored name; nothing otherwise.
std::optional<PluginPointer> openStoredFile(const std::string& name, const std::string& fileName,
                                           const std::string& root, int width, int height,
                                           std::string& error) {
  const PluginFolder* folder = scannedFolderOf(root, fileName);
  if (name.empty() || !folder || !isRegularFile(fileName)) return std::nullopt;
  if (folder->winampKind) {
    // Listed by its file name, so the name is checked before anything is loaded; the engine
    // may still fail to open it.
    const auto listed = describePluginFile(*folder, fileName);
    if (!listed || !sameName(listed->caption, name)) return std::nullopt;
    return startSaverPlugin(fileName, width, height, error);
  }
  // A file that does not load is not listed, so the scan decides. A plug-in of another name is
  // ended before its first frame: it has not read or written any settings.
  std::string ignored;
  auto plugin = startSaverPlugin(fileName, width, height, ignored);
  if (plugin && sameName(plugin->name(), name)) return plugin;
  return std::nullopt;
}

}  // namespace

PluginPointer startSaverPlugin(const std::string& fileName, int width, int height,
                               std::string& error) {
  return runner::startPlugin(runner::Placement::OwnProcess, fileName, width, height, error);
}

std::optional<PluginPointer> openChosenPlugin(const SettingsFile& file, const std::string& root,
                                             int width, int height, std::string& error,
                                             std::string& fileName) {
  const std::string name = file.readString(settings_keys::ActivePlugin, "");
  const std::string storedFile = file.readString(settings_keys::ActivePluginFile, "");
  if (!storedFile.empty()) {
    if (auto opened = openStoredFile(name, storedFile, root, width, height, error)) {
      fileName = storedFile;
      return opened;
    }
  }
  std::optional<PluginEntry> first, named;
  scanPluginFolders(root, [&](const PluginEntry& plugin) {
    if (!first) first = plugin;
    if (!name.empty() && sameName(plugin.caption, name)) named = plugin;
    return !name.empty() && !named;
  });
  const std::optional<PluginEntry>& chosen = named ? named : first;
  if (!chosen) return std::nullopt;
  fileName = chosen->fileName;
  return startSaverPlugin(chosen->fileName, width, height, error);
}

}  // namespace host
