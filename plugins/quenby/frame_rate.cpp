/*
 * Measures the frame rate from rendering time alone and draws a number into the picture. addFrame
 * collects ticks until they fill a second and then publishes the count in shown, which the caller
 * hands to drawNumber. Digits are drawn from the last one leftwards, each clipped to the picture
 * pixel by pixel.
 */
#include "frame_rate.h"

#include <cstddef>

namespace quenby {
namespace {

constexpr uint32_t SetPixel = 0xFFFFFFFFu;
constexpr uint32_t ClearPixel = 0;

// Rows from the top; '#' is a set pixel.
constexpr const char* DigitFont[10][GlyphHeight] = {
    {".###..", "#...#.", "#..##.", "#.#.#.", "##..#.", "#...#.", ".###..", "......"},
    {"..#...", ".##...", "..#...", "..#...", "..#...", "..#...", ".###..", "......"},
    {".###..", "#...#.", "....#.", "...#..", "..#...", ".#....", "#####.", "......"},
    {"#####.", "...#..", "..#...", "...#..", "....#.", "#...#.", ".###..", "......"},
    {"...#..", "..##..", ".#.#..", "#..#..", "#####.", "...#..", "...#..", "......"},
    {"#####.", "#.....", "####..", "....#.", "....#.", "#...#.", ".###..", "......"},
    {"..##..", ".#....", "#.....", "####..", "#...#.", "#...#.", ".###..", "......"},
    {"#####.", "....#.", "...#..", "..#...", ".#....", ".#....", ".#....", "......"},
    {".###..", "#...#.", "#...#.", ".###..", "#...#.", "#...#.", ".###..", "......"},
    {".###..", "#...#.", "#...#.", ".####.", "....#.", "...#..", ".##...", "......"},
};

constexpr int32_t TopRow = 4;
// Two glyph widths, which leaves one glyph's width free at the right edge.
constexpr int32_t LastDigitOffsetFromRight = 12;

void drawGlyph(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int digit,
               int32_t left) {
  for (int32_t y = 0; y < GlyphHeight; ++y) {
    const int32_t row = TopRow + y;
    if (row < 0 || row >= height) continue;
    for (int32_t x = 0; x < GlyphWidth; ++x) {
      const int32_t column = left + x;
      if (column < 0 || column >= width) continue;
      pixels[static_cast<size_t>(row) * static_cast<size_t>(pitch) + static_cast<size_t>(column)] =
          DigitFont[digit][y][x] == '#' ? SetPixel : ClearPixel;
    }
  }
}

}  // namespace

void FrameRateCounter::addFrame(int64_t ticks) {
  ++frames;
  accumulatedTicks += ticks;
  if (accumulatedTicks >= frequency) {
    shown = frames;
    frames = 0;
    // The surplus counts towards the next second. With frequency 1000 and 300 ticks per frame, the
    // fourth frame reaches 1200: shown becomes 4 and 200 ticks remain, so the next second needs
    // only three frames.
    accumulatedTicks -= frequency;
  }
}

void drawNumber(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t number) {
  // Magnitude as unsigned, so that the most negative 64-bit value has one too.
  uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  int64_t left = static_cast<int64_t>(width) - LastDigitOffsetFromRight;
  // The body runs at least once, so 0 is drawn as one digit.
  do {
    // This also keeps left above -6 for the narrowing cast. At width 20, left goes 8, 2, -4
    // (partly clipped), then stops at -10.
    if (left + GlyphWidth <= 0) break;  // every earlier digit lies further left still
    drawGlyph(pixels, width, height, pitch, static_cast<int>(rest % 10), static_cast<int32_t>(left));
    rest /= 10;
    left -= GlyphWidth;
  } while (rest != 0);
}

}  // namespace quenby
