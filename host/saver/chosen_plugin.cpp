#include "chosen_plugin.h"

#include <strings.h>
#include <sys/stat.h>

#include "settings/plugin_folders.h"

namespace host {
namespace {

bool sameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool isRegularFile(const std::string& fileName) {
  struct stat status {};
  return stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The stored file opened, when the scan lists it under the stored name; nothing otherwise.
std::optional<HSFX> openStoredFile(const std::string& name, const std::string& fileName,
                                   const std::string& root, engine::PixelSink* window, int width,
                                   int height) {
  const PluginFolder* folder = scannedFolderOf(root, fileName);
  if (name.empty() || !folder || !isRegularFile(fileName)) return std::nullopt;
  if (folder->winampKind) {
    // Listed by its file name, so the name is checked before anything is loaded; the engine
    // may still fail to open it.
    const auto listed = describePluginFile(*folder, fileName);
    if (!listed || !sameName(listed->caption, name)) return std::nullopt;
    return BASS_SFX_PluginCreateW(fileName.c_str(), window, width, height, 0);
  }
  // A file that does not load is not listed, so the scan decides.
  const HSFX handle = BASS_SFX_PluginCreateW(fileName.c_str(), window, width, height, 0);
  const char* loadedName = BASS_SFX_PluginGetNameW(handle);
  if (loadedName && sameName(loadedName, name)) return handle;
  BASS_SFX_PluginFree(handle);
  return std::nullopt;
}

}  // namespace

std::optional<HSFX> openChosenPlugin(const SettingsFile& file, const std::string& root,
                                     engine::PixelSink* window, int width, int height) {
  const std::string name = file.readString(settings_keys::ActivePlugin, "");
  const std::string storedFile = file.readString(settings_keys::ActivePluginFile, "");
  if (!storedFile.empty()) {
    if (const auto opened = openStoredFile(name, storedFile, root, window, width, height))
      return opened;
  }
  std::optional<PluginEntry> first, named;
  TFilesProcess walker;
  scanPluginFolders(walker, root, [&](const PluginEntry& plugin) {
    if (!first) first = plugin;
    if (!name.empty() && sameName(plugin.caption, name)) named = plugin;
    return !name.empty() && !named;
  });
  const std::optional<PluginEntry>& chosen = named ? named : first;
  if (!chosen) return std::nullopt;
  return BASS_SFX_PluginCreateW(chosen->fileName.c_str(), window, width, height, 0);
}

}  // namespace host
