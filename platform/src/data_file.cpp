/*
 * Opens a path once, keeps the descriptor only for a regular file, and serves reads by offset
 * through it. The constructor settles status and size; readAt builds on readUpTo, whose pread
 * calls leave the file position alone, so no read depends on an earlier one.
 */
#include "platform/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

DataFile::DataFile(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    status_ = errno == ENOENT ? Status::Missing : Status::Failed;
    if (status_ == Status::Failed) problem_ = "cannot read " + path + ": " + std::strerror(errno);
    return;
  }
  struct stat info{};
  if (fstat(fd_, &info) != 0) {
    status_ = Status::Failed;
    problem_ = "cannot read " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    status_ = Status::NotRegular;
    problem_ = path + " is not a regular file";
  } else {
    status_ = Status::Open;
    size_ = info.st_size;
    return;
  }
  // Both refusals end here; -1 stops the destructor closing the descriptor again and makes
  // readUpTo return nothing.
  close(fd_);
  fd_ = -1;
}

DataFile::~DataFile() {
  if (fd_ >= 0) close(fd_);
}

std::optional<size_t> DataFile::readUpTo(int64_t offset, void* buffer, size_t count) const {
  // A negative offset is ruled out first, so neither this subtraction nor offset + done below can
  // overflow.
  if (fd_ < 0 || offset < 0 || count > static_cast<uint64_t>(INT64_MAX - offset)) return std::nullopt;
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd_, bytes + done, count - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    // End of file: 64 bytes asked at offset 80 of a 100-byte file give 20.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool DataFile::readAt(int64_t offset, void* buffer, size_t count) const {
  const std::optional<size_t> got = readUpTo(offset, buffer, count);
  return got && *got == count;
}

}  // namespace platform
