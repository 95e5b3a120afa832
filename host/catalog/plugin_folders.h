#pragma once
// The plug-in catalog: the plug-in folders beside the program, the files in them, and the scan
// that lists them with their names. The settings dialog fills its plug-in list from the scan;
// the saver, the viewer and the tools find plug-ins in the same folders (catalog/plugin_find.h).
//
// Everything runs on the caller's thread. Files other than Winamp-kind ones are opened through
// the plug-in engine in a process of their own (isolation/plugin_probe.h), so that a file that
// crashes or hangs while loading is only left out; what each file showed is cached
// (catalog/scan_cache.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// A file the scan opens, before it is opened.
struct PluginFile {
  std::string path;  // root + sub-folder + '/' + ...
  std::string stem;  // file name without folder and last extension
  const PluginFolder* folder = nullptr;
};

// The files under `root` (ending in '/') that match their folder's mask, in scan order: the
// folders in PluginFolders order, each with its sub-folders (depth first) before its own files.
// Loads nothing. A folder that cannot be read lists nothing.
std::vector<PluginFile> listPluginFiles(const std::string& root);

// The paths of `files` that the engine opens, in their order: Winamp-kind files are only
// listed, never run (what a shuffle may change to).
std::vector<std::string> enginePluginPaths(const std::vector<PluginFile>& files);

// The scan: describes the files of listPluginFiles in order and hands every listed plug-in to
// `listed`, which returns false to end the scan there. A file that cannot be described is left
// out and the scan goes on. Reads and updates the scan cache.
void scanPluginFolders(const std::string& root,
                       const std::function<bool(const PluginEntry&)>& listed);

// The folder whose scan lists `fileName`: a path under root + sub-folder + '/' with no empty,
// "." or ".." part and a name that matches the folder's mask. Null for any other path, so that
// a stored path cannot name a library the scan would not open.
const PluginFolder* scannedFolderOf(const std::string& root, const std::string& fileName);

}  // namespace host
