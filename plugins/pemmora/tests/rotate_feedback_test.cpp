#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin_harness.h"
#include "state.h"

namespace {

using testing_support::Picture;

TEST(PemmoraRotateFeedback, SamplePositionsAndMixing) {
  struct Position {
    int32_t target, sourceLength, targetLength;
    uint32_t expected;
  };
  // Positions are in 1/256 pixel: 256 x target x (source - 1) / (target length - 1). For {1, 5, 3}
  // that is 256 x 4 / 2 = 512, exactly pixel 2. The last case has the largest product, 2159 x 256
  // x 3839 = 2,121,830,656, just below 2^31.
  const Position positions[] = {
      {0, 1920, 1080, 0},      {1079, 1920, 1080, 256 * 1919},  // ends land on the ends
      {1, 5, 3, 512},          {1, 3, 5, 128},  {3, 3, 5, 384},
      {0, 7, 1, 0},            // a one-pixel target takes the first pixel (no division by 0)
      {1, 3840, 2160, 455},    // 256 x 3839 / 2159 = 455.2
      {2159, 3840, 2160, 256 * 3839},
  };
  for (const Position& p : positions)
    EXPECT_EQ(pemmora::resamplePosition(p.target, p.sourceLength, p.targetLength), p.expected)
        << p.target << " of " << p.targetLength << " from " << p.sourceLength;

  // Per channel (a (256 - f) + b f) / 256, truncated; the top byte is dropped.
  EXPECT_EQ(pemmora::mixPixels(0xFFFF0000u, 0x0000FF00u, 64), 0x00BF3F00u);  // 191.25, 63.75
  // The largest fraction still falls short of b: (1 x 1 + 255 x 255) / 256 = 254.008, truncated to
  // 0xFE.
  EXPECT_EQ(pemmora::mixPixels(0x00010203u, 0x00FFFFFFu, 255), 0x00FEFEFEu);
  EXPECT_EQ(pemmora::mixPixels(0x00FFFFFFu, 0x00FFFFFFu, 128), 0x00FFFFFFu);
}

// 5 x 2 picture, margin 1: the band is 3 wide. Across to width 2 keeps columns 0 and 4; down to
// height 3 adds a half-way row; the quarter turn puts the old left column on the top row, read
// from the bottom up.
TEST(PemmoraRotateFeedback, SmallPictureWorkedByHand) {
  Picture picture(5, 2, 8);
  const uint32_t a0 = 0xFF102030, a4 = 0x00405060, b0 = 0x00302010, b4 = 0x00FFFFFF;
  // The values 1 to 6 sit in columns that the resampling skips, so one of them in the result means
  // a wrong source column. The top byte of a0 shows which pixels were mixed.
  const uint32_t top[] = {a0, 1, 2, 3, a4}, bottom[] = {b0, 4, 5, 6, b4};
  for (int x = 0; x < 5; ++x) {
    picture.set(x, 0, top[x]);
    picture.set(x, 1, bottom[x]);
  }
  pemmora::FeedbackCanvas canvas;
  pemmora::rotateFeedback(canvas, picture.pixels(), 5, 2, 8, 1);
  const uint32_t half0 = 0x00202020, half4 = 0x009FA7AF;  // (a + b) / 2 per channel
  // Margin pixels are never rewritten, so a0 keeps its top byte at the left edge but loses it
  // inside the band.
  const uint32_t expected[2][5] = {{a0, b0, half0, a0 & 0xFFFFFF, a4}, {b0, b4, half4, a4, b4}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(picture.at(x, y), expected[y][x]) << x << "," << y;
  EXPECT_TRUE(picture.outsideUntouched());
  EXPECT_GE(canvas.pixels.size(), pemmora::FeedbackCanvas::MinimumPixels);
}

// The steps as plainly as they can be written: copy, across, down, turn, copy back.
void referenceRotateFeedback(std::vector<uint32_t>& host, int w, int h, int pitch, int margin) {
  auto mix = [](uint32_t a, uint32_t b, uint32_t f) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      out |= ((a >> shift & 255) * (256 - f) + (b >> shift & 255) * f) / 256 << shift;
    return out;
  };
  auto position = [](uint32_t t, uint32_t n, uint32_t m) { return m == 1 ? 0u : t * 256 * (n - 1) / (m - 1); };
  // The last step overwrites the host's band, so all reading is done from a copy.
  std::vector<uint32_t> canvas(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) canvas[y * w + x] = host[y * pitch + x];
  // The quarter turn makes columns into rows, so each row must first become h pixels long.
  std::vector<uint32_t> across(static_cast<size_t>(h) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < h; ++x) {
      // At the last x, p is exactly 256 x (w - 1): i is the last column and f is 0. The 0 that
      // replaces the missing neighbour then has no weight. The same holds for the rows below.
      const uint32_t p = position(x, w, h), i = p / 256, f = p % 256;
      across[y * h + x] = mix(canvas[y * w + i], i + 1 < uint32_t(w) ? canvas[y * w + i + 1] : 0, f);
    }
  const int band = w - 2 * margin;
  std::vector<uint32_t> down(static_cast<size_t>(band) * h);
  for (int r = 0; r < band; ++r)
    for (int x = 0; x < h; ++x) {
      const uint32_t p = position(r, h, band), i = p / 256, f = p % 256;
      down[r * h + x] = mix(across[i * h + x], i + 1 < uint32_t(h) ? across[(i + 1) * h + x] : 0, f);
    }
  // Column k of the band takes row band - 1 - k of the stretched picture, so its last row lands
  // just right of the left margin. The margins are not written.
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < band; ++k) host[y * pitch + margin + k] = down[(band - 1 - k) * h + y];
}

TEST(PemmoraRotateFeedback, MatchesThePlainStepsAtManySizes) {
  struct Case {
    int width, height, pitch, margin;
  };
  const Case cases[] = {{1, 1, 1, 0},   {2, 1, 3, 0},    {1, 3, 1, 0},     {4, 4, 4, 0},   {17, 9, 29, 3},
                        {9, 17, 9, 1},  {300, 200, 301, 60}, {200, 300, 200, 14}, {640, 360, 640, 44},
                        // eight-pixel steps of the vector path with and without a remainder
                        {8, 8, 8, 0},   {16, 24, 19, 4},  {33, 23, 40, 5},  {23, 33, 23, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch << " margin " << c.margin);
    Picture picture(c.width, c.height, c.pitch);
    uint32_t seed = 7;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) picture.set(x, y, seed = seed * 1664525u + 1013904223u);
    std::vector<uint32_t> expected(static_cast<size_t>(c.pitch) * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) expected[y * c.pitch + x] = picture.at(x, y);
    referenceRotateFeedback(expected, c.width, c.height, c.pitch, c.margin);

    pemmora::FeedbackCanvas canvas;
    for (int round = 0; round < 2; ++round) {  // the second round reuses the grown buffers
      pemmora::rotateFeedback(canvas, picture.pixels(), c.width, c.height, c.pitch, c.margin);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) ASSERT_EQ(picture.at(x, y), expected[y * c.pitch + x]) << x << "," << y;
      referenceRotateFeedback(expected, c.width, c.height, c.pitch, c.margin);
    }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

}  // namespace
