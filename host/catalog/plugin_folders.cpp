/*
 * Finds the plug-in files under a root folder and turns them into entries with a caption, kind and
 * path. The folder table drives it all: it is walked to list files, and each file is then
 * described by its folder's rules, either from its name or by a probe in another process. One
 * cache serves a whole scan and is saved at its end. A separate check on the path text alone tells
 * whether a file belongs to one of these folders.
 */
#include "catalog/plugin_folders.h"

#include <sys/stat.h>

#include <exception>
#include <string_view>

#include <cstdio>

#include "engine/bass_sfx.h"
#include "platform/file_search.h"
#include "plugin_probe.h"
#include "catalog/scan_cache.h"
#include "files/files_process.h"

namespace host {

// The order here is the scan order, so it decides which of two plug-ins with the same name is
// found first. Listed files keep pointers to these elements.
const std::vector<PluginFolder> PluginFolders = {
    {"Sonique Plugins", "*.svp", false},
    {"WinAmp Plugins", "*.dll", true},
    {"BassBox Plugins", "*.dll", false},
    {"Window Media Player Plugins", "*.dll", false},
};

std::string pluginRoot(const std::string& programFolder) { return programFolder + "Plugins/"; }

std::optional<PluginEntry> describePluginFile(const PluginFolder& folder,
                                              const std::string& fileName,
                                              PluginScanCache* cache) {
  // These files are described by name alone, without being opened or probed: "a/vis.one.dll" gets
  // the caption "vis.one". With no slash, npos + 1 wraps to 0 and the whole name is used.
  if (folder.winampKind) {
    std::string caption = fileName.substr(fileName.find_last_of('/') + 1);
    if (const size_t dot = caption.find_last_of('.'); dot != std::string::npos) caption.erase(dot);
    return PluginEntry{caption, BASS_SFX_WINAMP, fileName};
  }
  // Loading opens the file: a named pipe or device in the folder would block the scan.
  struct stat status {};
  if (stat(fileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Opened in a process of its own: a file whose loading crashes or hangs is left out and the
  // walk goes on. What a file showed is kept until it changes; a time-out only after several
  // scans in a row (catalog/scan_cache.h).
  const FileStamp stamp{status.st_size,
                        int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec};
  std::optional<isolation::PluginProbe> probe;
  if (cache) probe = cache->find(fileName, stamp);
  // Messages are printed for a fresh probe only; a result from the cache is applied silently.
  // Without a cache, each call probes and the time-out count stays 0.
  if (!probe) {
    probe = isolation::probePlugin(fileName);
    const int timeOuts = cache ? cache->store(fileName, stamp, *probe) : 0;
    using Outcome = isolation::PluginProbe::Outcome;
    if (probe->outcome == Outcome::TimedOut && timeOuts < TimeOutsToLeaveOut)
      std::fprintf(stderr,
                   "ssKelvara: plug-in file %s left out this time: %s (tried again next time)\n",
                   fileName.c_str(), probe->problem.c_str());
    else if (probe->outcome == Outcome::TimedOut)
      std::fprintf(stderr, "ssKelvara: plug-in file %s left out: %s, %d times in a row\n",
                   fileName.c_str(), probe->problem.c_str(), timeOuts);
    else if (probe->outcome == Outcome::Crashed || probe->outcome == Outcome::NotProbed)
      std::fprintf(stderr, "ssKelvara: plug-in file %s left out: %s\n", fileName.c_str(),
                   probe->problem.c_str());
  }
  // A usable plug-in without a name is dropped too, as it would have no caption to list.
  if (probe->outcome != isolation::PluginProbe::Outcome::Usable || probe->name.empty())
    return std::nullopt;
  return PluginEntry{probe->name, probe->kind, fileName};
}

std::vector<PluginFile> listPluginFiles(const std::string& root) {
  std::vector<PluginFile> files;
  TFilesProcess walker;
  // The callback captures this variable by reference, so it must be set before each walk for files
  // to get the right folder.
  const PluginFolder* current = nullptr;
  walker.FileProcessCallback = [&](TFilesProcess*, const std::string& fileName, int64_t, bool&) {
    std::string stem = fileName.substr(fileName.find_last_of('/') + 1);
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.erase(dot);
    files.push_back({fileName, std::move(stem), current});
  };
  for (const PluginFolder& folder : PluginFolders) {
    current = &folder;
    walker.Path = root + folder.subFolder;
    walker.Criteria = folder.mask;
    // A folder that cannot be read lists nothing; the next one is walked all the same.
    walker.Execute();
  }
  return files;
}

std::vector<std::string> enginePluginPaths(const std::vector<PluginFile>& files) {
  std::vector<std::string> paths;
  for (const PluginFile& file : files)
    if (!file.folder->winampKind) paths.push_back(file.path);
  return paths;
}

void scanPluginFolders(const std::string& root,
                       const std::function<bool(const PluginEntry&)>& listed) {
  PluginScanCache cache;
  // The full list is made first, then files are described one at a time, so the caller gets each
  // entry before the next file is probed.
  for (const PluginFile& file : listPluginFiles(root)) {
    std::optional<PluginEntry> entry;
    try {
      entry = describePluginFile(*file.folder, file.path, &cache);
    } catch (const std::exception& failure) {
      // Out of memory, or no process or pipe for the probe: this file is left out, the scan
      // goes on.
      std::fprintf(stderr, "ssKelvara: plug-in file %s left out: %s\n", file.path.c_str(),
                   failure.what());
    }
    // Leaving the loop early still reaches the save below, which keeps the results of the files
    // probed so far.
    if (entry && !listed(*entry)) break;
  }
  if (!cache.save())
    std::fprintf(stderr, "ssKelvara: cannot write the plug-in list cache %s\n",
                 PluginScanCache::defaultFile().c_str());
}

// Works on the text of the path without touching the disk. With root "/p/", the path "/p/Sonique
// Plugins/a/b.svp" leaves "a/b.svp"; the parts "a" and "b.svp" are checked in turn, and the last
// is held against "*.svp".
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
      // An empty part comes from a doubled or trailing slash. A ".." could lead out of the folder
      // although the prefix matched.
      if (part.empty() || part == "." || part == "..") return nullptr;
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    // After the loop, part holds the file name. A failed mask ends the search, since no other
    // folder in the table shares this prefix.
    return platform::matchesMask(part, folder.mask) ? &folder : nullptr;
  }
  return nullptr;
}

}  // namespace host
