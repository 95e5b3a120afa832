#pragma once
// One table of damaged and odd files, given to every reader of files that plug-ins read. Each
// case runs in a child process with a limit on time and memory, so that a reader that hangs,
// crashes, throws or asks for gigabytes fails its test instead of stalling or exhausting the
// machine.
#include <functional>
#include <string>

namespace testing_support {

// What a good file of the reader looks like; the damaged pictures are built in that layout.
enum class FileLayout {
  Bitmap,  // the common bitmap layout: width and height at byte 18, pixels from byte 54
  Targa,   // an 18-byte truecolour header: width and height at byte 12, depth at byte 16
  Text,    // settings, presets, palettes, scripts
};

// True when the reader accepted the file (a picture, a script, a section with keys).
using FileReader = std::function<bool(const std::string& path)>;

// The reader's answer for one file, given in a child process within the table's limits of time
// and memory: "refused", "accepted", or what went wrong ("no answer within 30000 ms", "ended by
// signal Aborted", "used 6100 MiB of memory", "threw an exception", ...).
std::string answerWithinLimits(const FileReader& reader, const std::string& path);

// Gives every damaged file of the table to `reader`, each under the name `fileName` in a folder
// of its own, and reports with EXPECT each case that was accepted where it must be refused, or
// that hung, crashed, threw or used too much memory.
void expectDamagedFilesRefused(FileLayout layout, const std::string& fileName, const FileReader& reader);

}  // namespace testing_support
