/*
 * Keeps the newest CapacityFrames stereo frames for one writer and lock-free readers. Frame
 * numbers count up without wrapping back and are masked into slots. The writer raises claimed_,
 * stores the samples, then raises published_; a reader copies up to published_ and afterwards
 * checks claimed_ to learn whether its frames were overwritten meanwhile.
 */
#include "audio/sample_ring.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {
constexpr size_t BytesPerFrame = 2 * sizeof(float);
// A reader that keeps being lapped gives up after this many copies and answers with silence
// for the overwritten part; each copy takes microseconds, a lap needs CapacityFrames of audio.
constexpr int MaxCopies = 3;
}  // namespace

SampleRing::SampleRing() : samples_(new std::atomic<float>[2 * CapacityFrames]) {
  for (size_t i = 0; i < 2 * size_t{CapacityFrames}; ++i) {
    samples_[i].store(0.0f, std::memory_order_relaxed);
  }
}

// Only one thread may write at a time: published_ is read and later stored without an atomic add.
void SampleRing::write(const void* interleaved, size_t frames) {
  if (frames == 0) return;
  const uint64_t end = published_.load(std::memory_order_relaxed) + frames;
  // Only the newest CapacityFrames of a long block can be kept.
  const size_t kept = std::min(frames, size_t{CapacityFrames});
  const auto* bytes = static_cast<const unsigned char*>(interleaved) + (frames - kept) * BytesPerFrame;
  const uint64_t start = end - kept;

  claimed_.store(end, std::memory_order_relaxed);
  // Makes sure a reader that saw one of the new samples also sees the raised claimed_ after its
  // own fence.
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 0; i < kept; ++i) {
    float pair[2];
    std::memcpy(pair, bytes + i * BytesPerFrame, BytesPerFrame);
    const size_t slot = ((start + i) & IndexMask) * 2;
    samples_[slot].store(pair[0], std::memory_order_relaxed);
    samples_[slot + 1].store(pair[1], std::memory_order_relaxed);
  }
  published_.store(end, std::memory_order_release);
}

void SampleRing::writeSilence(size_t frames) {
  static constexpr float Zeros[2 * 256] = {};
  while (frames > 0) {
    const size_t block = std::min(frames, size_t{256});
    write(Zeros, block);
    frames -= block;
  }
}

// Erases nothing: it moves a mark, and readers return zeros for the frames before it.
void SampleRing::silenceHistory() {
  silentBefore_.store(published_.load(std::memory_order_relaxed), std::memory_order_release);
}

void SampleRing::copyFrames(float* out, int64_t first, uint64_t end, uint64_t silentBefore) const {
  const int64_t available = std::max<int64_t>(
      {0, static_cast<int64_t>(silentBefore), static_cast<int64_t>(end) - CapacityFrames});
  // `first` is negative while little has been written: with end 100 and 480 frames wanted it is
  // -380, giving 380 silent frames, then the 100 real ones.
  for (int64_t k = first; k < static_cast<int64_t>(end); ++k) {
    float* pair = out + 2 * (k - first);
    if (k < available) {
      pair[0] = pair[1] = 0.0f;
      continue;
    }
    const size_t slot = (static_cast<uint64_t>(k) & IndexMask) * 2;
    pair[0] = samples_[slot].load(std::memory_order_relaxed);
    pair[1] = samples_[slot + 1].load(std::memory_order_relaxed);
  }
}

void SampleRing::latestSamples(float* interleaved, int frames) {
  if (frames <= 0) return;
  for (int copy = 1;; ++copy) {
    const uint64_t end = published_.load(std::memory_order_acquire);
    const uint64_t silentBefore = silentBefore_.load(std::memory_order_acquire);
    const int64_t first = static_cast<int64_t>(end) - frames;
    copyFrames(interleaved, first, end, silentBefore);

    std::atomic_thread_fence(std::memory_order_acquire);
    // Frames before this index may have been overwritten while they were being copied.
    const int64_t oldestIntact =
        static_cast<int64_t>(claimed_.load(std::memory_order_relaxed)) - CapacityFrames;
    const int64_t oldestCopied = std::max<int64_t>(
        {first, 0, static_cast<int64_t>(silentBefore),
         static_cast<int64_t>(end) - CapacityFrames});
    if (oldestCopied >= oldestIntact) return;
    if (copy == MaxCopies) {
      // With first 1000 and oldestIntact 1200, the first 200 frames become silence and the rest is
      // kept.
      const int64_t torn = std::min<int64_t>(oldestIntact - first, frames);
      std::fill(interleaved, interleaved + 2 * torn, 0.0f);
      return;
    }
  }
}

}  // namespace audio
