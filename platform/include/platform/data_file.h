#pragma once
// The one way plug-ins open the files they read (pictures, presets, palettes, scripts, settings):
//  - the open never waits: O_NONBLOCK, so a FIFO without a writer does not stall the caller;
//  - only a regular file is kept open: a FIFO, a folder or a device such as /dev/zero is refused
//    (fstat on the open descriptor, so what is checked is what is read); a link loop fails the
//    open itself;
//  - reads are by offset and whole-or-nothing, and nothing is thrown.
// A caller treats a refused file as a missing one. Sizes claimed inside a file are the caller's
// to check against size() and against what it can use, before it allocates anything.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class DataFile {
 public:
  enum class Status { Open, Missing, NotRegular, Failed };

  explicit DataFile(const std::string& path);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  Status status() const { return status_; }
  bool isOpen() const { return status_ == Status::Open; }
  // Why the file is not open ("" when it is, or when it is missing).
  const std::string& problem() const { return problem_; }
  // The file's length in bytes when it was opened.
  int64_t size() const { return size_; }

  // Exactly `count` bytes from `offset`; false when the file ends first or a read fails.
  bool readAt(int64_t offset, void* buffer, size_t count) const;
  // Up to `count` bytes from `offset`: how many were read (fewer only at the end of the file),
  // or nothing after a read error.
  std::optional<size_t> readUpTo(int64_t offset, void* buffer, size_t count) const;

 private:
  int fd_ = -1;
  Status status_ = Status::Missing;
  std::string problem_;
  int64_t size_ = 0;
};

}  // namespace platform
