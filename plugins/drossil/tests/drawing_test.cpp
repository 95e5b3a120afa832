#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

const char* codeName(drossil::StampCode code) {
  switch (code) {
    case drossil::StampCode::Plain: return "plain";
    case drossil::StampCode::Sse2: return "SSE2";
    default: return "SSSE3";
  }
}

// The texel walks of every code the processor runs; the best one again afterwards.
template <typename Check>
void forEveryStampCode(const Check& check) {
  using drossil::StampCode;
  StampCode best = StampCode::Plain;
  for (StampCode code : {StampCode::Plain, StampCode::Sse2, StampCode::Ssse3}) {
    if (!drossil::useStampCode(code)) continue;
    best = code;
    SCOPED_TRACE(codeName(code));
    check();
  }
  drossil::useStampCode(best);
}

// A random stamp of the picture (false when it covers nothing), glow or shadow by turns.
struct RandomStamps {
  uint32_t seed = 11;
  uint32_t next() { return (seed = seed * 1664525u + 1013904223u) >> 8; }
  bool plan(int round, int width, int height, const drossil::Sprites& sprites, drossil::Stamp& stamp) {
    const float x = (next() % 2400) / 1000.0f - 1.2f, y = (next() % 2400) / 1000.0f - 1.2f;
    const float size = (next() % 3000) / 1000.0f;
    if (!drossil::planStamp(x, y, size, width, height, stamp)) return false;
    stamp.adds = round % 2 == 0;
    stamp.sprites = &sprites;
    stamp.colour = round % 4 == 0 ? 0xFFFFFF : (next() & 0x555555);
    return true;
  }
};

TEST(DrossilDrawing, StampsAddAndDarkenByteByByte) {
  static drossil::Sprites sprites;
  drossil::buildSprites(sprites);
  // Small pictures walk the texels in big steps; at 301 pixels a large sprite repeats texels.
  struct Size {
    int width, height, pitch;
  };
  for (const Size size : {Size{61, 37, 64}, Size{301, 170, 304}}) {
    SCOPED_TRACE(size.width);
    forEveryStampCode([&] {
      RandomStamps random;
      for (int round = 0; round < 200; ++round) {
        Picture picture(size.width, size.height, size.pitch), expected(size.width, size.height, size.pitch);
        for (int y = 0; y < size.height; ++y)
          for (int x = 0; x < size.width; ++x) {
            const uint32_t value = random.next() * 257u;  // all four bytes, bright ones too
            picture.set(x, y, value);
            expected.set(x, y, value);
          }
        drossil::Stamp stamp{};
        if (!random.plan(round, size.width, size.height, sprites, stamp)) continue;
        referenceStamp(stamp, expected);
        // Two bands of rows, as two threads would work them.
        drossil::StampScratch scratch;
        const int split = size.height * 20 / 37;
        drossil::applyStamp(stamp, picture.pixels(), size.pitch, 0, split, scratch);
        drossil::applyStamp(stamp, picture.pixels(), size.pitch, split, size.height, scratch);
        ASSERT_EQ(picture.visible(), expected.visible()) << "round " << round;
        ASSERT_TRUE(picture.outsideUntouched());
      }
    });
  }
}

TEST(DrossilDrawing, APictureOfManyStampsIsTheSameForEveryCodeAndThreadCount) {
  static drossil::Sprites sprites;
  drossil::buildSprites(sprites);
  constexpr int Width = 257, Height = 143, Pitch = 260;
  RandomStamps random;
  std::vector<drossil::Stamp> stamps;
  for (int round = 0; stamps.size() < 300; ++round) {
    drossil::Stamp stamp{};
    if (random.plan(round, Width, Height, sprites, stamp)) stamps.push_back(stamp);
  }
  // Over a picture left with other values: stampPicture clears it first.
  Picture expected(Width, Height, Pitch);
  for (const drossil::Stamp& stamp : stamps) referenceStamp(stamp, expected);
  forEveryStampCode([&] {
    for (int threads : {1, 2, 3}) {
      Picture picture(Width, Height, Pitch, 0x12345678);
      drossil::stampPicture(stamps, picture.pixels(), Width, Height, Pitch, threads);
      EXPECT_EQ(picture.visible(), expected.visible()) << threads << " threads";
      EXPECT_TRUE(picture.outsideUntouched());
    }
  });
}

}  // namespace
