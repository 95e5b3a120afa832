#pragma once
// What opening each plug-in file showed (its name and kind, or why it is left out), kept between
// scans by path, size and modification time, so that the dialog and the saver open only new or
// changed files. The file lives in $XDG_CACHE_HOME (default ~/.cache) + "/Vantrel/Kelvara/"; one
// that cannot be read as a whole is ignored and written anew, always by an atomic rename.
//
// A crash or a refusal is a verdict: kept until the file changes. A time-out is not, as a busy
// machine can make a good file slow: the file is opened again at each scan and listed when it
// answers, and only after TimeOutsToLeaveOut time-outs in a row is it kept out (until it changes).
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

// Scans in a row with a time-out after which a file is no longer opened.
inline constexpr int TimeOutsToLeaveOut = 3;

class PluginScanCache {
 public:
  // Reads `file` (nothing when it is missing or damaged).
  explicit PluginScanCache(std::string file = defaultFile());

  static std::string defaultFile();

  // The stored verdict for a file whose stamp still matches; nothing when the file is to be
  // opened again (new, changed, or timed out fewer than TimeOutsToLeaveOut times in a row).
  std::optional<isolation::PluginProbe> find(const std::string& path, const FileStamp& stamp);
  // Records a fresh outcome (not NotProbed: that one says nothing about the file). Returns how
  // many scans in a row the file has now timed out: 0 unless this outcome is a time-out.
  int store(const std::string& path, const FileStamp& stamp, const isolation::PluginProbe& probe);
  // Writes the entries looked up or stored since construction and those read for files that
  // still exist, when anything changed. False when the file could not be written.
  bool save();

 private:
  struct Entry {
    FileStamp stamp;
    isolation::PluginProbe probe;
    int timeOuts = 0;  // scans in a row that timed out, this one included
  };
  std::string file_;
  std::map<std::string, Entry> read_;
  std::map<std::string, Entry> used_;
  bool changed_ = false;
};

}  // namespace host
