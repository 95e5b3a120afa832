#pragma once
// The newest captured stereo samples, written by one capture thread and read by the engine's
// rendering thread without locks. Neither side ever waits for the other.
//
// The writer announces the frames it is about to overwrite before it touches them; a reader
// that finds, after copying, that some of its frames were overwritten meanwhile copies again
// (and gives silence for them if the writer keeps lapping it, which needs a stall of about
// CapacityFrames of audio on the reading thread).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/audio_source.h"

namespace audio {

class SampleRing final : public engine::AudioSource {
 public:
  static constexpr int CapacityFrames = 1 << 15;  // 0.74 s at 44100 Hz; a power of two

  SampleRing();

  // Capture thread only. `interleaved` holds `frames` left/right pairs of 32-bit floats; it
  // need not be aligned (it comes straight from the server's buffers).
  void write(const void* interleaved, size_t frames);
  void writeSilence(size_t frames);
  // Everything written so far reads as silence from now on: the capture ended or paused and
  // its last samples must not repeat in every frame. Call with the capture thread quiet.
  void silenceHistory();

  // Any thread. Writes the newest `frames` frames, oldest first; silence where nothing was
  // captured.
  void latestSamples(float* interleaved, int frames) override;

  uint64_t framesWritten() const { return published_.load(std::memory_order_acquire); }

 private:
  static constexpr uint64_t IndexMask = CapacityFrames - 1;
  // Copies frames [first, end) into `out`; silence for frames before `silentBefore`.
  void copyFrames(float* out, int64_t first, uint64_t end, uint64_t silentBefore) const;

  std::unique_ptr<std::atomic<float>[]> samples_;  // CapacityFrames x 2
  std::atomic<uint64_t> claimed_{0};       // frames the writer may be overwriting: up to here
  std::atomic<uint64_t> published_{0};     // frames complete and readable: up to here
  std::atomic<uint64_t> silentBefore_{0};  // frames before this index read as silence
};

}  // namespace audio
