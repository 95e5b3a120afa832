#include "settings/plugin_folders.h"

#include <sys/stat.h>

#include <string_view>

#include "engine/bass_sfx.h"
#include "platform/file_search.h"

namespace host {

const std::vector<PluginFolder> PluginFolders = {
    {"Sonique Plugins", "*.svp", false},
    {"WinAmp Plugins", "*.dll", true},
    {"BassBox Plugins", "*.dll", false},
    {"Window Media Player Plugins", "*.dll", false},
};

std::string pluginRoot(const std::string& programFolder) { return programFolder + "Plugins/"; }

std::optional<PluginEntry> describePluginFile(const PluginFolder& folder,
                                              const std::string& fileName) {
  if (folder.winampKind) {
    std::string caption = fileName.substr(fileName.find_last_of('/') + 1);
    if (const size_t dot = caption.find_last_of('.'); dot != std::string::npos) caption.erase(dot);
    return PluginEntry{caption, BASS_SFX_WINAMP, fileName};
  }
  // Loading opens the file: a named pipe or device in the folder would block the scan.
  struct stat status {};
  if (stat(fileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const HSFX handle = BASS_SFX_PluginCreateW(fileName.c_str(), nullptr, 100, 100, 0);
  if (handle == 0) return std::nullopt;
  std::optional<PluginEntry> entry;
  const char* name = BASS_SFX_PluginGetNameW(handle);
  if (name && *name) entry = PluginEntry{name, BASS_SFX_PluginGetType(handle), fileName};
  BASS_SFX_PluginFree(handle);
  return entry;
}

void scanPluginFolders(TFilesProcess& walker, const std::string& root,
                       const std::function<bool(const PluginEntry&)>& listed) {
  const PluginFolder* current = nullptr;
  bool ended = false;
  walker.FileProcessCallback = [&](TFilesProcess*, const std::string& fileName, int64_t,
                                   bool& abort) {
    try {
      if (const auto entry = describePluginFile(*current, fileName)) ended = !listed(*entry);
    } catch (...) {
      // A file that cannot be listed is left out.
    }
    abort = ended;
  };
  for (const PluginFolder& folder : PluginFolders) {
    if (ended) break;
    try {
      current = &folder;
      walker.Path = root + folder.subFolder;
      walker.Criteria = folder.mask;
      walker.Execute();
    } catch (...) {
      // One folder's failure does not stop the scan of the next.
    }
  }
  walker.FileProcessCallback = nullptr;
}

const PluginFolder* scannedFolderOf(const std::string& root, const std::string& fileName) {
  for (const PluginFolder& folder : PluginFolders) {
    const std::string prefix = root + folder.subFolder + "/";
    if (fileName.size() <= prefix.size() || fileName.compare(0, prefix.size(), prefix) != 0)
      continue;
    std::string_view rest = std::string_view(fileName).substr(prefix.size());
    std::string_view part;
    while (true) {
      const size_t slash = rest.find('/');
      part = rest.substr(0, slash);
      if (part.empty() || part == "." || part == "..") return nullptr;
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    return platform::matchesMask(part, folder.mask) ? &folder : nullptr;
  }
  return nullptr;
}

}  // namespace host
