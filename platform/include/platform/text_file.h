#pragma once
// Small settings-sized text files, read and replaced safely:
//  - only regular files are read (a FIFO, a device such as /dev/zero or a folder is refused
//    without blocking), and only up to MaxTextFileBytes;
//  - a replacement goes through symbolic links to the file they name, keeps that file's
//    permission bits, and lands with one rename, so a crash leaves the old file or the new one.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Settings files hold some kilobytes; anything past this is not one (1 MiB).
inline constexpr size_t MaxTextFileBytes = size_t{1} << 20;

struct TextFileRead {
  enum class State { Missing, Read, Refused };
  State state = State::Missing;
  std::string bytes;    // the content when Read
  std::string problem;  // why it was Refused ("not a regular file", ...)
};

TextFileRead readTextFile(const std::string& path);

// Empty when the path is missing or readable; otherwise why it cannot be read.
std::string textFileProblem(const std::string& path);

// Replaces the file (or the file its symbolic links lead to) by `bytes`. An existing file keeps
// its permission bits; a new one gets 0666 less the process's umask, as any new file does.
// Refused: a target that is not a regular file, or that is read-only, and `bytes` longer than
// MaxTextFileBytes (readTextFile would refuse the result, and so every setting in it).
// Returns "" on success, otherwise what failed ("the file is read-only", "cannot create a file
// in /x: Permission denied", ...); the old file is then unchanged and no working copy remains.
std::string replaceTextFile(const std::string& path, std::string_view bytes);

}  // namespace platform
