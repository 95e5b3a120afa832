#include <gtest/gtest.h>

#include <memory>

#include "state.h"

namespace gobbet {
namespace {

class HueColours : public ::testing::Test {
 protected:
  std::unique_ptr<ColourWheel> wheel = std::make_unique<ColourWheel>();
  void SetUp() override { buildColourWheel(*wheel); }
};

TEST_F(HueColours, WordsBecomeHueSaturationAndValue) {
  struct Case {
    uint32_t word;
    int32_t hue;
    double s, v;
  };
  const Case cases[] = {
      {0x00FF0000u, 0, 1, 1},               // pure red: wheel entry 0
      {0x0000FF00u, 510, 1, 1},             // pure green
      {0x00FF8000u, 128, 1, 1},             // (255, 128, 0)
      {0x000000FFu, 1020, 1, 1},            // pure blue
      {0x00FF00FFu, 1275, 1, 1},            // magenta: the first entry that matches
      {0x00FFBFBFu, 0, 64.0 / 255, 1},      // pale red: whiteness removed, hue of red
      {0x00004040u, 765, 1, 64.0 / 255},    // dark cyan
      {0x12646464u, 0, 0, 100.0 / 255},     // grey (the reserved byte is not colour)
      {0xFF000000u, 0, 0, 0},               // black
  };
  for (const Case& c : cases) {
    const HueColour got = toHueColour(*wheel, c.word);
    EXPECT_EQ(got.hue, c.hue) << std::hex << c.word;
    EXPECT_NEAR(got.s, c.s, 1e-12) << std::hex << c.word;
    EXPECT_NEAR(got.v, c.v, 1e-12) << std::hex << c.word;
  }
}

TEST_F(HueColours, PixelsFromHueSaturationAndValue) {
  struct Case {
    const char* what;
    HueColour colour;
    uint32_t word;
  };
  const Case cases[] = {
      {"red", {0, 1, 1}, 0x00FF0000u},
      {"half-bright yellow-green", {383, 1, 0.5}, 0x003F7F00u},  // entry 383 = (127, 255, 0)
      {"pale blue", {1020, 0.5, 1}, 0x007F7FFFu},               // 255 - 0.5 x 255 = 127.5
      {"grey at any hue", {900, 0, 0.5}, 0x007F7F7Fu},
      {"black", {300, 1, 0}, 0u},
      // Loud treble: s below 0 and v above 1 leave 0..255 and spill: red 382, green and blue
      // trunc((255 + 127.5) x 1.5) = 573, combined by shifts and ors.
      {"spilling", {0, -0.5, 1.5}, ((382u << 8 | 573u) << 8) | 573u},
      {"spilling grey", {0, 0, 2}, 510u * 0x010101u},
  };
  for (const Case& c : cases) EXPECT_EQ(toPixel(*wheel, c.colour), c.word) << c.what;
}

// Every colour of a spread of words survives the trip to hue, saturation and value and back to
// within one step of each channel (the way back truncates).
TEST_F(HueColours, RoundTripKeepsColours) {
  for (uint32_t red = 0; red < 256; red += 17)
    for (uint32_t green = 0; green < 256; green += 51)
      for (uint32_t blue = 0; blue < 256; blue += 15) {
        const uint32_t word = red << 16 | green << 8 | blue;
        const uint32_t back = toPixel(*wheel, toHueColour(*wheel, word));
        for (int shift : {0, 8, 16}) {
          const int a = static_cast<int>((word >> shift) & 0xFF), b = static_cast<int>((back >> shift) & 0xFF);
          ASSERT_LE(std::abs(a - b), 1) << std::hex << word << " -> " << back;
        }
        ASSERT_EQ(back >> 24, 0u);
      }
}

}  // namespace
}  // namespace gobbet
