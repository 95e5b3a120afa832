#pragma once
// The plug-in folders beside the program and how a file in them is listed: the scan that fills
// the settings dialog's plug-in list and that the saver walks when it looks for the stored
// plug-in by name.
//
// Everything runs on the caller's thread. Files other than Winamp-kind ones are opened through
// the plug-in engine in a process of their own (isolation/plugin_probe.h), so that a file that
// crashes or hangs while loading is only left out; what each file showed is cached
// (settings/scan_cache.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/files_process.h"

namespace host {

// A folder under the plug-in root, in scan order, with its mask.
struct PluginFolder {
  const char* subFolder;
  const char* mask;
  bool winampKind;  // listed from the file alone, kind Winamp; the others through the engine
};
extern const std::vector<PluginFolder> PluginFolders;

// The plug-in root of a program folder (ending in '/'): its "Plugins/" folder.
std::string pluginRoot(const std::string& programFolder);

// One listed plug-in.
struct PluginEntry {
  std::string caption;   // display name
  int32_t kind = 0;      // BassSfxPluginType
  std::string fileName;  // full path
};

// Lists one file of `folder`. A Winamp-kind file is listed by its file name without folder and
// without its last extension (ELF files carry no version information); any other file is loaded
// once through the engine for its name and kind (unless `cache` knows the file unchanged), in a
// process of its own. Nothing when the file is not a regular file, does not load (or crashes or
// hangs loading) or has an empty name.
class PluginScanCache;
std::optional<PluginEntry> describePluginFile(const PluginFolder& folder,
                                              const std::string& fileName,
                                              PluginScanCache* cache = nullptr);

// The scan: walks the folders under `root` in order with `walker` (sub-folders before a folder's
// own files) and hands every listed plug-in to `listed`, which returns false to end the scan
// there. One folder's failure does not stop the scan of the next. Reads and updates the scan
// cache.
void scanPluginFolders(TFilesProcess& walker, const std::string& root,
                       const std::function<bool(const PluginEntry&)>& listed);

// The folder whose scan lists `fileName`: a path under root + sub-folder + '/' with no empty,
// "." or ".." part and a name that matches the folder's mask. Null for any other path, so that
// a stored path cannot name a library the scan would not open.
const PluginFolder* scannedFolderOf(const std::string& root, const std::string& fileName);

}  // namespace host
