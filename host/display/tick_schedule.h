#pragma once
// When the next frame is due. Ticks come every interval; a frame that runs late does not queue
// up the ticks it missed: the next one is due one interval after the late frame started, like a
// window timer whose messages are merged while the program is busy.
#include <cstdint>

namespace display {

class TickSchedule {
 public:
  TickSchedule(int64_t startMs, int64_t intervalMs) : next_(startMs + intervalMs), interval_(intervalMs) {}

  bool due(int64_t nowMs) const { return nowMs >= next_; }
  // Milliseconds to wait before the next tick (0 when due).
  int64_t waitMs(int64_t nowMs) const { return due(nowMs) ? 0 : next_ - nowMs; }
  // Call when a due tick is taken at nowMs.
  void taken(int64_t nowMs) {
    next_ += interval_;
    if (next_ <= nowMs) next_ = nowMs + interval_;
  }
  int64_t nextMs() const { return next_; }

 private:
  int64_t next_;
  int64_t interval_;
};

}  // namespace display
