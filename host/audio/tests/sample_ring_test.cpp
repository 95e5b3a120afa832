#include "audio/sample_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace audio {
namespace {

constexpr int Capacity = SampleRing::CapacityFrames;

// Frame k of a ramp: left = k + 1, right = -(k + 1), so that silence (0) is never a ramp value.
void writeRamp(SampleRing& ring, int64_t first, int64_t frames) {
  std::vector<float> block(2 * frames);
  for (int64_t i = 0; i < frames; ++i) {
    block[2 * i] = static_cast<float>(first + i + 1);
    block[2 * i + 1] = -static_cast<float>(first + i + 1);
  }
  ring.write(block.data(), frames);
}

// The frames a reader should see: the ramp frames [end - frames, end), silence for those before
// `oldestKept`.
std::vector<float> expectedTail(int64_t end, int frames, int64_t oldestKept) {
  std::vector<float> expected(2 * frames, 0.0f);
  for (int i = 0; i < frames; ++i) {
    const int64_t k = end - frames + i;
    if (k < oldestKept) continue;
    expected[2 * i] = static_cast<float>(k + 1);
    expected[2 * i + 1] = -static_cast<float>(k + 1);
  }
  return expected;
}

struct TailCase {
  const char* name;
  std::vector<int64_t> blocks;  // ramp blocks written in order
  int readFrames;
  int64_t oldestKept;           // frames before this index are no longer in the ring
};

TEST(SampleRing, GivesTheNewestFramesOldestFirstWithSilenceForWhatIsMissing) {
  const std::vector<TailCase> cases = {
      {"nothing written", {}, 4, 0},
      {"fewer frames than asked", {3}, 5, 0},
      {"more frames than asked", {10}, 4, 0},
      {"across several blocks", {7, 1, 5}, 9, 0},
      {"after wrapping around", {Capacity - 100, 1000, 1000}, 1500, 0},
      {"older than the ring holds", {Capacity - 5, 20}, Capacity + 10, 15},
      {"one block longer than the ring", {Capacity + 300}, Capacity + 2, 300},
  };
  for (const TailCase& c : cases) {
    SampleRing ring;
    int64_t end = 0;
    for (int64_t block : c.blocks) {
      writeRamp(ring, end, block);
      end += block;
    }
    std::vector<float> got(2 * c.readFrames, 99.0f);
    ring.latestSamples(got.data(), c.readFrames);
    EXPECT_EQ(got, expectedTail(end, c.readFrames, c.oldestKept)) << c.name;
    EXPECT_EQ(ring.framesWritten(), static_cast<uint64_t>(end)) << c.name;
  }
}

TEST(SampleRing, EndedCaptureReadsAsSilenceUntilNewFramesArrive) {
  SampleRing ring;
  writeRamp(ring, 0, 100);
  ring.silenceHistory();
  std::vector<float> got(2 * 8, 99.0f);
  ring.latestSamples(got.data(), 8);
  EXPECT_EQ(got, std::vector<float>(16, 0.0f));

  writeRamp(ring, 100, 3);
  ring.latestSamples(got.data(), 8);
  EXPECT_EQ(got, expectedTail(103, 8, 100));
}

TEST(SampleRing, UnalignedBlocksAndSilentGapsArriveIntact) {
  SampleRing ring;
  // The server's buffers carry no alignment promise: write through an odd address.
  std::vector<unsigned char> bytes(1 + 2 * 2 * sizeof(float));
  const float frames[4] = {0.25f, -0.5f, 0.75f, -1.0f};
  std::memcpy(bytes.data() + 1, frames, sizeof frames);
  ring.write(bytes.data() + 1, 2);
  ring.writeSilence(300);  // more than one internal block of zeros
  std::vector<float> got(2 * 302);
  ring.latestSamples(got.data(), 302);
  EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + 4), std::vector<float>(frames, frames + 4));
  EXPECT_EQ(std::vector<float>(got.begin() + 4, got.end()), std::vector<float>(600, 0.0f));
  EXPECT_EQ(ring.framesWritten(), 302u);
}

// The capture thread writes a ramp while this thread reads: every read must be one unbroken
// stretch of the ramp (possibly after leading silence), never a mix of old and new samples.
TEST(SampleRing, ReadsWhileWritingAreNeverTorn) {
  SampleRing ring;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    int64_t end = 0;
    while (!stop.load()) {
      writeRamp(ring, end, 441);
      end += 441;
      if (end > (1 << 23)) break;  // ramp values stay exact in a float
    }
  });
  constexpr int Frames = 2048;
  std::vector<float> got(2 * Frames);
  int checkedReads = 0;
  for (int read = 0; read < 20000 && checkedReads < 2000; ++read) {
    ring.latestSamples(got.data(), Frames);
    int first = 0;
    while (first < Frames && got[2 * first] == 0.0f) ++first;
    for (int i = first; i < Frames; ++i) {
      ASSERT_EQ(got[2 * i + 1], -got[2 * i]) << "frame " << i << " of read " << read;
      if (i > first) {
        ASSERT_EQ(got[2 * i], got[2 * (i - 1)] + 1.0f) << "frame " << i << " of read " << read;
      }
    }
    if (first == 0) ++checkedReads;
  }
  stop.store(true);
  writer.join();
  EXPECT_GT(checkedReads, 0);
}

}  // namespace
}  // namespace audio
