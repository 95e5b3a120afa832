#include "files/files_process.h"

#include <sys/stat.h>

#include <exception>
#include <fstream>
#include <sstream>

#include "platform/file_search.h"

namespace host {

namespace {

std::string withSeparator(std::string path) {
  // An empty path becomes "/", the root folder.
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// /proc/self/mounts escapes spaces and a few other characters as \ooo.
std::string unescapeMountField(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    // Needs three characters after the backslash: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The file system type decides first and the device only after it, so an iso9660 disc on /dev/sr0
// is optical and not fixed. Anything else without a /dev/ device, such as proc, returns false and
// leaves the type unchanged.
bool classifyMount(const std::string& device, const std::string& mountPoint,
                   const std::string& fileSystem, TMediaTypes& type) {
  static const std::set<std::string> remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs",
                                               "fuse.sshfs", "9p", "afs", "ceph", "glusterfs"};
  static const std::set<std::string> optical = {"iso9660", "udf"};
  static const std::set<std::string> memory = {"tmpfs", "ramfs"};
  if (remote.count(fileSystem)) {
    type = TMediaTypes::mtDRIVE_REMOTE;
  } else if (optical.count(fileSystem)) {
    type = TMediaTypes::mtDRIVE_CDROM;
  } else if (memory.count(fileSystem)) {
    type = TMediaTypes::mtDRIVE_RAMDISK;
  } else if (startsWith(device, "/dev/")) {
    // The mount point decides: /dev/sdb1 under /media/ is removable, the same device on /home is
    // fixed.
    const bool removable = startsWith(mountPoint, "/media/") || startsWith(mountPoint, "/run/media/");
    type = removable ? TMediaTypes::mtDRIVE_REMOVABLE : TMediaTypes::mtDRIVE_FIXED;
  } else {
    return false;
  }
  return true;
}

std::vector<MountedVolume> mountedVolumes() {
  std::vector<MountedVolume> volumes;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, fileSystem;
    // Splitting at spaces works only because the fields are still escaped here, so unescaping has
    // to come afterwards.
    if (!(fields >> device >> mountPoint >> fileSystem)) continue;
    MountedVolume volume{unescapeMountField(mountPoint), TMediaTypes::mtDRIVE_FIXED};
    if (classifyMount(unescapeMountField(device), volume.mountPoint, fileSystem, volume.type))
      volumes.push_back(volume);
  }
  return volumes;
}

std::vector<std::string> TFilesProcess::roots() const {
  // A given path wins, and the media types are then not looked at.
  if (!Path.empty()) return {Path};
  std::vector<std::string> found;
  for (const MountedVolume& volume : mountedVolumes())
    if (MediaTypes.count(volume.type)) found.push_back(volume.mountPoint);
  return found;
}

void TFilesProcess::startRun() {
  fProgress = 0;
  fFileCount = 0;
  fCancel = false;
  // Without this a second run would find its folders already visited and process nothing.
  visited_.clear();
}

bool TFilesProcess::Execute() {
  startRun();
  bool completed = true;
  try {
    for (const std::string& root : roots()) {
      walk(root, Criteria, Recurse, false);
      if (fCancel) break;
    }
  } catch (const std::exception&) {
    // The walk itself failed (no memory for a listing or a name): it ends, not completed. A
    // callback's exceptions are handled per file, below.
    completed = false;
  }
  if (OnProcessingFinished) OnProcessingFinished(this);
  return completed && !fCancel;
}

// Unlike Execute() it calls no finish callback and lets exceptions through to the caller.
int64_t TFilesProcess::Count() {
  startRun();
  int64_t total = 0;
  for (const std::string& root : roots()) {
    total += walk(root, Criteria, Recurse, true);
    if (fCancel) break;
  }
  return total;
}

int64_t TFilesProcess::RecurseProcess(const std::string& DirPath, const std::string& Criteria,
                                      bool Recurse) {
  // Only the visited folders are reset; the progress number goes on from earlier calls.
  visited_.clear();
  return walk(DirPath, Criteria, Recurse, false);
}

int64_t TFilesProcess::CountFiles(const std::string& DirPath, const std::string& Criteria,
                                  bool Recurse) {
  visited_.clear();
  return walk(DirPath, Criteria, Recurse, true);
}

bool TFilesProcess::firstVisit(const std::string& folder) {
  struct stat status {};
  // stat() follows symbolic links, so a link and its target give the same pair and a loop of links
  // ends. A folder that cannot be examined is left out.
  if (stat(folder.c_str(), &status) != 0) return false;
  // Inode numbers are unique only within one file system, so the device belongs to the key.
  return visited_.emplace(static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino))
      .second;
}

int64_t TFilesProcess::walk(const std::string& DirPath, const std::string& Criteria, bool Recurse,
                            bool counting) {
  const std::string folder = withSeparator(DirPath);
  if (!firstVisit(folder)) return 0;
  int64_t count = 0;
  if (Recurse) {
    // Subfolders are listed with their own mask, so the file criteria do not keep the walk out of
    // them.
    for (const platform::DirectoryEntry& entry : platform::listDirectory(folder, "*.*")) {
      if (!entry.isDirectory) continue;
      count += walk(folder + entry.name + "/", Criteria, Recurse, counting);
      if (fCancel) return count;
    }
  }
  for (const platform::DirectoryEntry& entry : platform::listDirectory(folder, Criteria)) {
    if (fCancel) break;
    if (entry.isDirectory) continue;
    if (counting) {
      ++count;
      ++fFileCount;
      if (FileCountProgressCallback) FileCountProgressCallback(this, fFileCount, fCancel);
    } else {
      handleFile(folder + entry.name, count);
    }
  }
  return count;
}

void TFilesProcess::handleFile(const std::string& fileName, int64_t& count) {
  try {
    bool accept = true;
    if (OnFileAcceptCallback) OnFileAcceptCallback(this, fileName, fCancel, accept);
    if (!accept) return;
    // Counted before the callback runs, so a file whose processing throws still counts, while a
    // refused one does not.
    ++count;
    ++fProgress;
    if (FileProcessCallback) FileProcessCallback(this, fileName, count, fCancel);
  } catch (...) {
    // Whatever a callback throws, of any type (the callbacks are the caller's code): one file's
    // failure does not end the walk.
  }
}

}  // namespace host
