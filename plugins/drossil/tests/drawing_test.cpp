/*
 * Checks the drawing side of the particles: the sprite texels, the colours for a phase, the
 * rectangle a sprite covers and the pixels a stamp changes. The first three are held against fixed
 * values worked by hand. The last draws random stamps twice, once through applyStamp and once
 * through a plain per-pixel version, and requires identical pictures. A Stamp gets its rectangle
 * and texture walk from planStamp; the test then fills in sprite, colour and mode before either
 * version reads it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin_harness.h"
#include "sprites.h"
#include "state.h"

namespace {

using testing_support::Picture;

TEST(DrossilDrawing, SpritesAreASoftDiscAndItsShadow) {
  static drossil::Sprites sprites;
  drossil::buildSprites(sprites);
  struct Case {
    int row, column;
    int glow;
  };
  const Case cases[] = {
      {64, 64, 253},  // 127 (1 - cos(255 x 3.14159 / 256))
      {64, 32, 125},  // radius 32: 127 (1 - cos(127 x 3.14159 / 256))
      {64, 1, 0},     // radius 63: v = 3, 0.09
      {64, 0, 0},     // radius 64: outside
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sprites.glow[c.row * 128 + c.column], c.glow) << c.row << "," << c.column;
    // Where the glow is 0, 256 would not fit a byte, so the shadow stops at 255; at the centre it
    // is 256 - 253 = 3.
    EXPECT_EQ(sprites.shadow[c.row * 128 + c.column], std::min(255, 256 - c.glow)) << c.row << "," << c.column;
  }
}

TEST(DrossilDrawing, HuesAndTheColourCycle) {
  struct Hue {
    float a;
    uint32_t colour;
  };
  // Hues repeat every whole turn, also below zero: -1.5 and 0.5 must agree.
  const Hue hues[] = {{0.0f, 0xFF0000}, {0.5f, 0x00BFBF}, {-1.5f, 0x00BFBF}, {0.6f, 0x004CFF}, {0.25f, 0x5FFF00}};
  for (const Hue& h : hues) EXPECT_EQ(drossil::particleHue(h.a), h.colour) << h.a;

  struct Phase {
    float phase;
    uint32_t colour;
  };
  // Each channel is capped at 255, scaled and cut to a whole number: at phase 0.125 green is 76 +
  // 127 = 203, and 203 x 255 / 256 gives 202, 0xCA.
  const Phase phases[] = {
      {0.0f, 0xFEFEFE},    // blue hue plus full white, held at 255, then x 255 / 256
      {0.125f, 0x7ECAFE},  // (0, 76, 255) + 127
      {0.375f, 0x12007E},  // violet (38, 0, 255) at half
      {0.625f, 0x007E3A},  // hue 0.4375 (0, 255, 119) at half
      {0.75f, 0x5EFE00},   // hue 0.25 (95, 255, 0)
  };
  for (const Phase& p : phases) EXPECT_EQ(drossil::particleColour(p.phase), p.colour) << p.phase;
}

TEST(DrossilDrawing, SpriteRectangleAndTextureWalk) {
  drossil::Stamp stamp{};
  // 100 x 50, size 0.2 at the centre: 10 x 5 pixels from (45, 22.5).
  ASSERT_TRUE(drossil::planStamp(0.0f, 0.0f, 0.2f, 100, 50, stamp));
  EXPECT_EQ(stamp.firstColumn, 46);
  // Column 55 lies ten steps from the edge at 45: 10 x 838860 = 8388600, just under 128 x 65536,
  // so it still reads texel 127.
  EXPECT_EQ(stamp.lastColumn, 55);
  EXPECT_EQ(stamp.firstRow, 23);
  EXPECT_EQ(stamp.lastRow, 27);
  EXPECT_EQ(stamp.uStep, 838860);  // 12.8 texels per pixel, 16.16
  EXPECT_EQ(stamp.u, 838860);      // one step in from the whole edge
  EXPECT_EQ(stamp.vStep, 1677721);
  EXPECT_EQ(stamp.v, 838860);      // half a step in from the edge at 22.5

  // At the left edge: columns -4 .. 5 clipped to 0 .. 5; the texture still walks the four.
  ASSERT_TRUE(drossil::planStamp(-1.0f, 0.0f, 0.2f, 100, 50, stamp));
  EXPECT_EQ(stamp.firstColumn, 0);
  EXPECT_EQ(stamp.lastColumn, 5);
  EXPECT_EQ(stamp.u, 5 * 838860);

  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Nothing {
    float x, y, size;
  };
  // NaN fails every ordered comparison, so rejecting only sizes <= 0.0001 would let it through.
  // The finite positions miss the picture: x = 3.5 centres a 10-pixel sprite on column 225.
  const Nothing nothing[] = {{0, 0, 0.0001f}, {0, 0, -0.5f}, {0, 0, nan}, {nan, 0, 0.1f}, {0, inf, 0.1f},
                             {0, 0, inf},     {3.5f, 0, 0.2f}, {0, -1.5f, 0.2f}, {0, 0, 1e9f}};
  for (const Nothing& n : nothing)
    EXPECT_FALSE(drossil::planStamp(n.x, n.y, n.size, 100, 50, stamp)) << n.x << " " << n.y << " " << n.size;
}

// The stamps written plainly, pixel by pixel and byte by byte.
void referenceStamp(const drossil::Stamp& s, Picture& picture) {
  for (int row = s.firstRow; row <= s.lastRow; ++row)
    for (int column = s.firstColumn; column <= s.lastColumn; ++column) {
      const int64_t u = s.u + (column - s.firstColumn) * s.uStep, v = s.v + (row - s.firstRow) * s.vStep;
      const auto& texels = s.adds ? s.sprites->glow : s.sprites->shadow;
      // v picks the texel row and u the column; positions of 128 or more start again from texel 0.
      const uint32_t t = texels[((v >> 16) % 128) * 128 + (u >> 16) % 128];
      const uint32_t old = picture.at(column, row);
      uint32_t result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t byte = old >> shift & 255;
        // Clamping each byte by itself keeps a bright channel from carrying into its neighbour.
        // Glow colours have a zero top byte, so that byte of the picture stays as it was, while a
        // shadow clears it.
        const uint32_t value = s.adds ? std::min<uint32_t>(255, byte + (s.colour >> shift & 255) * t / 256)
                                      : (shift < 24 ? byte * t / 256 : 0);
        result |= value << shift;
      }
      picture.set(column, row, result);
    }
}

TEST(DrossilDrawing, StampsAddAndDarkenByteByByte) {
  static drossil::Sprites sprites;
  drossil::buildSprites(sprites);
  uint32_t seed = 11;
  // The seed is fixed, so a failing round repeats exactly. The shift drops the generator's low
  // bits, which repeat soonest.
  const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int round = 0; round < 200; ++round) {
    // Rows are 64 pixels apart but only 61 are visible, so mixing up width and pitch shows.
    Picture picture(61, 37, 64), expected(61, 37, 64);
    for (int y = 0; y < 37; ++y)
      for (int x = 0; x < 61; ++x) {
        const uint32_t value = next() * 257u;  // all four bytes, bright ones too
        picture.set(x, y, value);
        expected.set(x, y, value);
      }
    drossil::Stamp stamp{};
    const float x = (next() % 2400) / 1000.0f - 1.2f, y = (next() % 2400) / 1000.0f - 1.2f;
    // Sizes just under 3 give about 91 columns, wider than the picture, so clipping on both sides
    // occurs too.
    const float size = (next() % 3000) / 1000.0f;
    if (!drossil::planStamp(x, y, size, 61, 37, stamp)) continue;
    stamp.adds = round % 2 == 0;
    stamp.sprites = &sprites;
    // White pushes many sums past 255; the mask holds each channel to 85 at most. Shadow rounds
    // ignore the colour.
    stamp.colour = round % 4 == 0 ? 0xFFFFFF : (next() & 0x555555);
    referenceStamp(stamp, expected);
    // Two bands of rows, as two threads would work them.
    drossil::StampScratch scratch;
    drossil::applyStamp(stamp, picture.pixels(), 64, 0, 20, scratch);
    // The end row is exclusive, so row 20 belongs to this band alone; applied in both, it would be
    // added or darkened twice.
    drossil::applyStamp(stamp, picture.pixels(), 64, 20, 37, scratch);
    ASSERT_EQ(picture.visible(), expected.visible()) << "round " << round;
    ASSERT_TRUE(picture.outsideUntouched());
  }
}

}  // namespace
