#pragma once
// Profile (INI) files with the semantics of the Windows profile functions:
//  - sections and keys are matched ignoring case; spaces around keys and values are ignored;
//    a value wrapped in matching single or double quotes loses them;
//  - a missing file, section or key gives the caller's default;
//  - readInt parses a leading integer ("12abc" -> 12, "abc" -> 0, "" -> default);
//  - a write changes one line (or adds the key or section) and keeps every other line as it was;
//    the file is replaced atomically (temporary file and rename), so a crash mid-write leaves the
//    old file; a symbolic link is written through to its file, whose mode is kept
//    (platform/text_file.h);
//  - only a regular file of at most 1 MiB is read; any other (a FIFO, /dev/zero, a huge file)
//    reads as empty and is never written over; a write that would make the file larger than
//    1 MiB is refused, so that what is written can always be read back;
//  - a UTF-8 byte-order mark before the first line is skipped, and written back.
// Paths may use '\' as a separator; it is read as '/'.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::profile {

std::string readString(std::string_view file, std::string_view section, std::string_view key,
                       std::string_view fallback);

int32_t readInt(std::string_view file, std::string_view section, std::string_view key,
                int32_t fallback);

// Returns false when the file cannot be written (for example, its folder does not exist).
bool writeString(std::string_view file, std::string_view section, std::string_view key,
                 std::string_view value);

// Several keys of one section written with one replacement of the file, in the order given.
// On failure `problem` (when given) says what failed, for example "/x/a.ini is read-only".
using KeyValue = std::pair<std::string, std::string>;
bool writeStrings(std::string_view file, std::string_view section, std::span<const KeyValue> entries,
                  std::string* problem = nullptr);

// The key=value lines of one section, read from the file once. find() answers as readString
// does: the first section and the first key of that name, ignoring case; unquoted.
class SectionValues {
 public:
  std::optional<std::string> find(std::string_view key) const;
  // True when the section is missing or holds no key=value line.
  bool empty() const { return entries_.empty(); }

 private:
  friend SectionValues readSection(std::string_view file, std::string_view section);
  std::vector<std::pair<std::string, std::string>> entries_;
};
SectionValues readSection(std::string_view file, std::string_view section);

// Removes a key; a missing file, section or key is not an error.
bool deleteKey(std::string_view file, std::string_view section, std::string_view key);

// The leading-integer rule of readInt, on a text: optional spaces and sign, then decimal digits
// (or hexadecimal after "0x"); "abc" and "" give 0. Values beyond 32 bits stop at the 32-bit
// limits (a stored 99999999999 must not come back negative).
int32_t parseLeadingInt(std::string_view text);

// '\' -> '/'.
std::string nativePath(std::string_view path);

}  // namespace platform::profile
