// The cross-fade's mix of two pictures, against a per-byte reference.
#include "picture_mix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using runner::mixPictures;

// Each byte on its own, in the plain arithmetic.
uint32_t referenceMix(uint32_t from, uint32_t onto, int weight) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (from >> shift) & 0xFF, b = (onto >> shift) & 0xFF;
    result |= ((a * (256 - weight) + b * weight) / 256) << shift;
  }
  return result;
}

uint32_t mixOne(uint32_t from, uint32_t onto, int weight) {
  uint32_t to = 0;
  mixPictures(&from, 1, &onto, 1, &to, 1, 1, 1, weight);
  return to;
}

TEST(PictureMix, PixelsAtEachWeight) {
  struct Case {
    uint32_t from, onto;
    int weight;
    uint32_t expected;
  };
  const Case cases[] = {
      {0x00123456u, 0x00ABCDEFu, 0, 0x00123456u},      // the old picture bit for bit
      {0x00123456u, 0x00ABCDEFu, 256, 0x00ABCDEFu},    // the new one
      {0xFF123456u, 0x00ABCDEFu, 0, 0xFF123456u},      // the unused byte too
      {0x00000000u, 0x00FFFFFFu, 128, 0x007F7F7Fu},    // half way, rounded down
      {0x00FFFFFFu, 0x00FFFFFFu, 77, 0x00FFFFFFu},     // white stays white (no carry)
      {0x00FF00FFu, 0x0000FF00u, 1, 0x00FE00FEu},      // the smallest step
      {0x00FF00FFu, 0x0000FF00u, 255, 0x0000FE00u},    // the last step
      {0x00102030u, 0x00405060u, -40, 0x00102030u},    // below 0: clamped
      {0x00102030u, 0x00405060u, 1000, 0x00405060u},   // above 256: clamped
  };
  for (const Case& c : cases)
    EXPECT_EQ(mixOne(c.from, c.onto, c.weight), c.expected)
        << std::hex << c.from << " onto " << c.onto << std::dec << " at " << c.weight;
}

TEST(PictureMix, MatchesTheReferenceAndIsSymmetric) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t a = random(), b = random();
    const int weight = static_cast<int>(random() % 257);
    ASSERT_EQ(mixOne(a, b, weight), referenceMix(a, b, weight)) << std::hex << a << " " << b;
    ASSERT_EQ(mixOne(a, b, weight), mixOne(b, a, 256 - weight)) << std::hex << a << " " << b;
  }
}

// Rows with pitches beyond the width, the result written over the first picture, and the words
// past each row's width left alone.
TEST(PictureMix, FollowsEachPitchAndMayWriteOverItsInput) {
  const int width = 5, height = 3, fromPitch = 7, ontoPitch = 6;
  std::vector<uint32_t> from(fromPitch * height), onto(ontoPitch * height);
  for (size_t i = 0; i < from.size(); ++i) from[i] = 0x00010203u * static_cast<uint32_t>(i);
  for (size_t i = 0; i < onto.size(); ++i) onto[i] = 0x00FFFFFFu - 0x00030201u * static_cast<uint32_t>(i);
  const std::vector<uint32_t> before = from;
  mixPictures(from.data(), fromPitch, onto.data(), ontoPitch, from.data(), fromPitch, width, height, 100);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < fromPitch; ++x) {
      const uint32_t expected = x < width ? referenceMix(before[y * fromPitch + x], onto[y * ontoPitch + x], 100)
                                          : before[y * fromPitch + x];
      EXPECT_EQ(from[y * fromPitch + x], expected) << x << "," << y;
    }
}

}  // namespace
