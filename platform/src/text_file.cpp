#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/data_file.h"

namespace platform {
namespace {

std::string errorText(int error) { return std::strerror(error); }

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` names after following its last component's symbolic links; a link to
// a missing file gives that file's path (it is created there).
std::string followLinks(std::string path, std::string& problem) {
  constexpr int MostLinks = 40;  // the kernel's own limit for one lookup
  for (int hops = 0; hops < MostLinks; ++hops) {
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) {
      problem = "cannot read the link " + path + ": " + errorText(errno);
      return {};
    }
    std::string next(target, static_cast<size_t>(length));
    if (next.front() != '/' && path.find('/') != std::string::npos)
      next = folderOf(path) + "/" + next;
    path = std::move(next);
  }
  problem = path + ": too many levels of symbolic links";
  return {};
}

// A new file beside `target` (same file system, so that rename can replace the target). Mode
// 0666 lets the umask decide, as for any new file.
int createBeside(const std::string& target, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

TextFileRead readTextFile(const std::string& path) {
  TextFileRead result;
  const DataFile file(path);
  if (file.status() == DataFile::Status::Missing) return result;
  result.state = TextFileRead::State::Refused;
  if (file.status() == DataFile::Status::NotRegular) {
    std::string ignored;
    const std::string target = followLinks(path, ignored);
    result.problem = target.empty() || target == path
                         ? path + " is not a regular file"
                         : path + " leads to " + target + ", which is not a regular file";
    return result;
  }
  if (!file.isOpen()) {
    result.problem = file.problem();
    return result;
  }
  // One byte past the limit tells a file that is too large, whatever its size said.
  std::string& bytes = result.bytes;
  bytes.resize(MaxTextFileBytes + 1);
  const std::optional<size_t> done = file.readUpTo(0, bytes.data(), bytes.size());
  if (!done) result.problem = "cannot read " + path + ": " + errorText(errno);
  else if (*done > MaxTextFileBytes) result.problem = path + " is larger than 1 MiB";
  bytes.resize(result.problem.empty() ? *done : 0);
  bytes.shrink_to_fit();
  if (result.problem.empty()) result.state = TextFileRead::State::Read;
  return result;
}

std::string textFileProblem(const std::string& path) { return readTextFile(path).problem; }

std::string replaceTextFile(const std::string& path, std::string_view bytes) {
  // A file past the limit would not be read back: every setting in it would be lost.
  if (bytes.size() > MaxTextFileBytes) return path + " would grow larger than 1 MiB";
  std::string problem;
  const std::string target = followLinks(path, problem);
  if (!problem.empty()) return problem;

  struct stat existing{};
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return "cannot write " + target + ": " + errorText(errno);
  if (exists) {
    if (!S_ISREG(existing.st_mode)) return target + " is not a regular file";
    // The permission bits speak for the owner even where access() lets root write anyway.
    if ((existing.st_mode & 0222) == 0) return target + " is read-only";
    if (access(target.c_str(), W_OK) != 0) return "cannot write " + target + ": " + errorText(errno);
  }

  std::string copy;
  const int fd = createBeside(target, copy);
  if (fd < 0) return "cannot create a file in " + folderOf(target) + ": " + errorText(errno);
  int error = 0;
  const auto check = [&error](bool ok) {
    if (!ok && error == 0) error = errno;
  };
  if (exists) check(fchmod(fd, existing.st_mode & 07777) == 0);
  if (error == 0) check(writeAll(fd, bytes));
  if (error == 0) check(fsync(fd) == 0);
  check(close(fd) == 0);
  if (error == 0) check(rename(copy.c_str(), target.c_str()) == 0);
  if (error == 0) return {};
  unlink(copy.c_str());
  return "cannot write " + target + ": " + errorText(error);
}

}  // namespace platform
