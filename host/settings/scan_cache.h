#pragma once
// What opening each plug-in file showed (its name and kind, or why it is left out), kept between
// scans by path, size and modification time, so that the dialog and the saver open only new or
// changed files. The file lives in $XDG_CACHE_HOME (default ~/.cache) + "/Vantrel/Kelvara/"; one
// that cannot be read as a whole is ignored and written anew, always by an atomic rename.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "plugin_probe.h"

namespace host {

struct FileStamp {
  int64_t size = 0;
  int64_t modifiedNs = 0;  // modification time, ns since the epoch
  bool operator==(const FileStamp&) const = default;
};

class PluginScanCache {
 public:
  // Reads `file` (nothing when it is missing or damaged).
  explicit PluginScanCache(std::string file = defaultFile());

  static std::string defaultFile();

  // The stored outcome for a file whose stamp still matches.
  std::optional<isolation::PluginProbe> find(const std::string& path, const FileStamp& stamp);
  // Records a fresh outcome (not NotProbed: that one says nothing about the file).
  void store(const std::string& path, const FileStamp& stamp, const isolation::PluginProbe& probe);
  // Writes the entries looked up or stored since construction and those read for files that
  // still exist, when anything changed. False when the file could not be written.
  bool save();

 private:
  struct Entry {
    FileStamp stamp;
    isolation::PluginProbe probe;
  };
  std::string file_;
  std::map<std::string, Entry> read_;
  std::map<std::string, Entry> used_;
  bool changed_ = false;
};

}  // namespace host
