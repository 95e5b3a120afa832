// The name label of the demo: white letters in a dark outline on a darkened backdrop, in the
// bottom-left corner only.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/name_label.h"

namespace {

constexpr uint32_t Guard = 0xDEADBE;

// A picture of one colour inside a frame of guard words (rows above and below, columns on both
// sides within the pitch).
struct Picture {
  static constexpr int Border = 8;
  int width, height, pitch;
  std::vector<uint32_t> words;

  Picture(int w, int h, uint32_t colour)
      : width(w), height(h), pitch(w + 2 * Border),
        words(static_cast<size_t>(pitch) * (h + 2 * Border), Guard) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) at(x, y) = colour;
  }
  uint32_t* origin() { return words.data() + static_cast<size_t>(Border) * pitch + Border; }
  uint32_t& at(int x, int y) { return origin()[static_cast<ptrdiff_t>(y) * pitch + x]; }
  bool guardsIntact() {
    for (int y = -Border; y < height + Border; ++y)
      for (int x = -Border; x < pitch - Border; ++x)
        if ((x < 0 || x >= width || y < 0 || y >= height) && at(x, y) != Guard) return false;
    return true;
  }
  // How many pixels hold each value.
  std::map<uint32_t, int> histogram() {
    std::map<uint32_t, int> counts;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) ++counts[at(x, y)];
    return counts;
  }
};

TEST(NameLabel, WhiteLettersInADarkOutlineOnABackdropInTheBottomLeftCorner) {
  const platform::text::NameLabel label(15);
  struct Case {
    uint32_t background, backdrop, outline;
  };
  const Case cases[] = {{0x000000, 0x000000, 0x000000},
                        {0xFFFFFF, 0x7F7F7F, 0x3F3F3F},
                        {0xFFFF00, 0x7F7F00, 0x3F3F00},
                        {0x808080, 0x404040, 0x202020}};
  int letterPixels = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.background);
    Picture picture(320, 180, c.background);
    // The combining mark in front puts ink left of the pen, at the backdrop's edge.
    label.draw(picture.origin(), picture.width, picture.height, picture.pitch, "\xCD\xA1Ostrevan v1.0");
    EXPECT_TRUE(picture.guardsIntact());
    auto counts = picture.histogram();
    if (c.background != 0xFFFFFF) {
      const int letters = counts[0xFFFFFF];
      EXPECT_GT(letters, 200);
      if (letterPixels >= 0) {
        EXPECT_EQ(letters, letterPixels) << "the same letters on every background";
      }
      letterPixels = letters;
    }
    if (c.background != 0x000000) {
      EXPECT_GT(counts[c.outline], 300) << "outline pixels";
      EXPECT_GT(counts[c.backdrop], 300) << "backdrop pixels";
    }
    // Nothing but background, letters, outline and backdrop; all of it in the bottom-left corner.
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const uint32_t p = picture.at(x, y);
        ASSERT_TRUE(p == c.background || p == 0xFFFFFF || p == c.outline || p == c.backdrop)
            << x << "," << y;
        if (p != c.background) {
          ASSERT_GE(y, picture.height - 40) << x << "," << y;
          ASSERT_LT(x, 160) << x << "," << y;
        }
        // Outline only around letters (the outline is 1 pixel thick at this size).
        if (p == c.outline && c.outline != c.background) {
          bool nearLetter = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              nearLetter |= picture.at(x + dx, y + dy) == 0xFFFFFF;
          ASSERT_TRUE(nearLetter) << x << "," << y;
        }
      }
  }
}

TEST(NameLabel, StaysInsideSmallPicturesAndCutsLongNames) {
  const platform::text::NameLabel label(22);
  // A long name, and one that starts with a combining mark: its ink reaches left of the pen, to
  // the edge of the label's backdrop.
  const std::string names[] = {std::string(500, 'W'), "\xCD\xA1j\xC3\x85\xC7\xBAy"};
  struct Case {
    int width, height;
  };
  const Case cases[] = {{640, 360}, {120, 360}, {60, 20}, {30, 30}, {1, 1}, {24, 2}};
  for (const auto& name : names)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << name.substr(0, 8));
      Picture picture(c.width, c.height, 0x808080);
      label.draw(picture.origin(), picture.width, picture.height, picture.pitch, name);
      EXPECT_TRUE(picture.guardsIntact());
      // The right margin stays clear, so a cut name does not run off the picture.
      for (int y = 0; y < picture.height; ++y)
        for (int x = std::max(0, picture.width - 7); x < picture.width; ++x)
          ASSERT_EQ(picture.at(x, y), 0x808080u) << x << "," << y;
    }
  Picture picture(50, 50, 0x808080);
  label.draw(nullptr, 50, 50, 50, "x");
  label.draw(picture.origin(), 0, 50, picture.pitch, "x");
  label.draw(picture.origin(), 50, 50, 49, "x");
  EXPECT_EQ(picture.histogram()[0x808080], 50 * 50);
}

}  // namespace
