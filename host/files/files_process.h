#pragma once
// TFilesProcess: a recursive file walker. For every root folder it walks the sub-folders first
// (depth first, in listing order) and then the folder's own files that match the mask, and
// hands each accepted file to a callback.
//
// Threads: one run at a time, on the caller's thread; callbacks run on that thread.
// Errors: an exception thrown while one file is handled (accept or process callback) is
// swallowed and the walk goes on with the next file. A folder that cannot be read lists
// nothing. A folder reached a second time in one run (a symbolic-link loop, or the same folder
// under two names) is walked only the first time.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace host {

class TFilesProcess;

// Called for every accepted file; Progress is the number of files accepted so far in the
// folder being walked (its sub-folders included). Setting Abort stops the walk.
using TFileProcessCallback =
    std::function<void(TFilesProcess* Sender, const std::string& FileName, int64_t Progress,
                       bool& Abort)>;
// Called before a file is processed; clearing Accept skips it, setting Abort stops the walk.
using TFileAcceptCallback = std::function<void(TFilesProcess* Sender, const std::string& FileName,
                                               bool& Abort, bool& Accept)>;
// Called while counting, once per counted file.
using TFileCountProgressCallback =
    std::function<void(TFilesProcess* Sender, int64_t Progress, bool& Abort)>;
using TNotifyEvent = std::function<void(TFilesProcess* Sender)>;

enum class TMediaTypes {
  mtDRIVE_REMOVABLE,
  mtDRIVE_FIXED,
  mtDRIVE_REMOTE,
  mtDRIVE_CDROM,
  mtDRIVE_RAMDISK,
};

// A mounted file system as the "drive" roots see it.
struct MountedVolume {
  std::string mountPoint;
  TMediaTypes type;
};

// The kind of drive a mount of /proc/self/mounts stands for: remote file systems, optical
// media, memory file systems, removable media (mounted under /media or /run/media), fixed
// disks (other block devices). Pseudo file systems (proc, sysfs, cgroup, ...) are no drive.
bool classifyMount(const std::string& device, const std::string& mountPoint,
                   const std::string& fileSystem, TMediaTypes& type);
// Every drive-like mount of this system, in mount order.
std::vector<MountedVolume> mountedVolumes();

class TFilesProcess {
 public:
  TFilesProcess() = default;

  // Published properties.
  std::string Path;             // root folder; empty: every mounted drive of MediaTypes
  std::string Criteria = "*.*"; // file mask ('*' and '?'), matched ignoring case
  bool Recurse = true;
  std::set<TMediaTypes> MediaTypes;
  TFileProcessCallback FileProcessCallback;
  TFileAcceptCallback OnFileAcceptCallback;
  TFileCountProgressCallback FileCountProgressCallback;
  TNotifyEvent OnProcessingFinished;

  // Walks the roots, processing every accepted file. True when the walk ran to its end:
  // not cancelled by a callback and no error outside the per-file handling.
  // OnProcessingFinished is called at the end in every case.
  bool Execute();
  // Number of accepted files under DirPath, processed along the way.
  int64_t RecurseProcess(const std::string& DirPath, const std::string& Criteria, bool Recurse);

  // The same walk, counting files only (no accept or process callbacks).
  int64_t Count();
  int64_t CountFiles(const std::string& DirPath, const std::string& Criteria, bool Recurse);

  // Counters of the last run.
  int64_t fProgress = 0;
  int64_t fFileCount = 0;
  bool fCancel = false;

 private:
  std::vector<std::string> roots() const;
  void startRun();
  int64_t walk(const std::string& DirPath, const std::string& Criteria, bool Recurse,
               bool counting);
  void handleFile(const std::string& fileName, int64_t& count);
  // False when the folder was walked before in this run.
  bool firstVisit(const std::string& folder);

  std::set<std::pair<uint64_t, uint64_t>> visited_;  // (device, inode) of walked folders
};

}  // namespace host
