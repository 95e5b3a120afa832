#pragma once
// The shared block through which another program asks the rendering Tavrix for a particular
// script: POSIX shared memory of 1024 bytes, four slots of 256 bytes (move, colour, waveform,
// particle). Slot byte 0 is the pending count (signed 8-bit, pending while above 0), bytes 1..255
// the file name, NUL-terminated.
//
// The block is created with mode 0600, so only the same user can queue or read requests. Its name
// is "/tavrixMemory", or the value of the environment variable TAVRIX_REQUEST_BLOCK: a name such
// as "/tavrixTest-1234", so that tests and previews use a private block and neither see nor take
// the requests meant for a running saver, or "off" for no block at all. A block of that name left behind by another user
// (shared memory outlives a crashed process, and only its owner may remove it) is never opened;
// Tavrix then uses "<name>-<uid>", its per-user block, which is also preferred whenever it exists,
// so a renderer and a requesting program of one user always meet in the same block.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

enum class ScriptKind : uint8_t { Move, Color, Waveform, Particle };
inline constexpr int ScriptKindCount = 4;

inline constexpr size_t RequestBlockSize = 1024;
inline constexpr size_t RequestSlotSize = 256;
inline constexpr size_t RequestNameSize = 255;  // bytes of the name field, NUL included
inline constexpr int MaxPendingCount = 127;

inline constexpr const char* DefaultRequestBlockName = "/tavrixMemory";
inline constexpr const char* RequestBlockVariable = "TAVRIX_REQUEST_BLOCK";

// The configured name: the environment variable's value when it is a valid name ("/" and up to
// 200 characters without another "/") or "off" (then the name is empty: no block), else
// DefaultRequestBlockName.
std::string RequestBlockName();

class RequestBlock {
 public:
  RequestBlock() = default;
  ~RequestBlock() { close(); }
  RequestBlock(const RequestBlock&) = delete;
  RequestBlock& operator=(const RequestBlock&) = delete;

  // Creates or opens the block of this user and maps it; false when that is impossible.
  bool open();
  void close();
  bool isOpen() const { return memory_ != nullptr; }

  bool pending(ScriptKind kind) const;
  // A pending request's name (read as NUL-terminated within the name field), lowering the count.
  std::optional<std::string> take(ScriptKind kind);
  // Raises the count (at most to MaxPendingCount) and stores name as the slot's name. Refused
  // (false) when the block is not open or the name does not fit (RequestNameSize - 1 characters).
  bool queue(ScriptKind kind, std::string_view name);

 private:
  uint8_t* slot(ScriptKind kind) const { return memory_ + static_cast<size_t>(kind) * RequestSlotSize; }
  uint8_t* memory_ = nullptr;
};

}  // namespace tavrix
