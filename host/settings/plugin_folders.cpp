/*
 * Turns files in the plug-in folders into list entries. The scan points one walker at the table's
 * folders in turn; the walker calls back with file names, the callback has each one described and
 * hands a resulting entry to the caller, whose answer can end the whole scan. Describing uses
 * either the file name alone or a probe, with the scan cache asked first and saved once after the
 * walk. The same table also answers the reverse question, which folder's scan a given path belongs
 * to.
 */
#include "settings/plugin_folders.h"

#include <sys/stat.h>

#include <string_view>

#include <cstdio>

#include "engine/bass_sfx.h"
#include "platform/file_search.h"
#include "plugin_probe.h"
#include "settings/scan_cache.h"

namespace host {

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
  if (folder.winampKind) {
    // Without a '/' the search gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // Just the last extension goes: "/p/Tunnel.v2.dll" becomes "Tunnel.v2".
    std::string caption = fileName.substr(fileName.find_last_of('/') + 1);
    if (const size_t dot = caption.find_last_of('.'); dot != std::string::npos) caption.erase(dot);
    return PluginEntry{caption, BASS_SFX_WINAMP, fileName};
  }
  // Loading opens the file: a named pipe or device in the folder would block the scan.
  struct stat status {};
  if (stat(fileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Opened in a process of its own: a file whose loading crashes or hangs is left out and the
  // walk goes on. What a file showed is kept until it changes; a time-out only after several
  // scans in a row (settings/scan_cache.h).
  const FileStamp stamp{status.st_size,
                        int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec};
  std::optional<isolation::PluginProbe> probe;
  if (cache) probe = cache->find(fileName, stamp);
  // A remembered outcome skips both the probe and the messages below, so a file known to be bad is
  // reported when it is probed, not at each scan.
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
  if (probe->outcome != isolation::PluginProbe::Outcome::Usable || probe->name.empty())
    return std::nullopt;
  return PluginEntry{probe->name, probe->kind, fileName};
}

void scanPluginFolders(TFilesProcess& walker, const std::string& root,
                       const std::function<bool(const PluginEntry&)>& listed) {
  const PluginFolder* current = nullptr;
  bool ended = false;
  PluginScanCache cache;
  // The callback refers to locals of this function, while the walker belongs to the caller and
  // lives on; that is why it is taken off again before the return.
  walker.FileProcessCallback = [&](TFilesProcess*, const std::string& fileName, int64_t,
                                   bool& abort) {
    try {
      if (const auto entry = describePluginFile(*current, fileName, &cache)) ended = !listed(*entry);
    } catch (...) {
      // A file that cannot be listed is left out.
    }
    // This stops the walk of the current folder; the test of the same flag in the loop below keeps
    // the remaining folders from starting. If describing or listing throws, the flag keeps its
    // value and the walk goes on.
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
  if (!cache.save())
    std::fprintf(stderr, "ssKelvara: cannot write the plug-in list cache %s\n",
                 PluginScanCache::defaultFile().c_str());
}

const PluginFolder* scannedFolderOf(const std::string& root, const std::string& fileName) {
  for (const PluginFolder& folder : PluginFolders) {
    // The closing '/' keeps a neighbour such as "Sonique Plugins2" from passing as the folder.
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
    // The loop ended on the last component, so the mask is applied to the file's name and not to
    // the sub-folders above it.
    return platform::matchesMask(part, folder.mask) ? &folder : nullptr;
  }
  return nullptr;
}

}  // namespace host
