/*
 * Draws short texts with a font face into byte buffers ringed by guard bytes, then inspects the
 * cells. Each test opens a face, mostly through openBold, which also sets the size, and makes
 * fresh GuardedMask objects for its cases. The widths and line height that the face itself reports
 * supply many of the expected limits, so measuring and drawing are checked against each other.
 * Failure to open a face stops a test at once, except in the worker threads of the last one, where
 * it shows up as a missing match.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_mask.h"

using platform::text::Face;

namespace {

// A mask with guard bytes on every side: rows above and below, and columns to the right inside
// the stride and to the left in the preceding row's tail. Drawing must leave the guards alone.
struct GuardedMask {
  static constexpr int Guard = 16;
  static constexpr uint8_t GuardByte = 0xA5;
  // stride must stay declared before bytes: members are initialised in declaration order, and the
  // size of bytes is computed from stride. A 40 x 30 mask gets a stride of 72 and 62 rows.
  int width, height, stride;
  std::vector<uint8_t> bytes;

  GuardedMask(int w, int h)
      : width(w), height(h), stride(w + 2 * Guard),
        bytes(static_cast<size_t>(stride) * (h + 2 * Guard), GuardByte) {
    // The whole buffer starts as guard bytes and only the visible cells are cleared, so any
    // nonzero visible cell later means ink.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) at(x, y) = 0;
  }
  uint8_t* origin() { return bytes.data() + static_cast<size_t>(Guard) * stride + Guard; }
  // Also accepts guard positions, with x and y down to -Guard. The signed product puts row -1 one
  // stride before the origin.
  uint8_t& at(int x, int y) { return origin()[static_cast<ptrdiff_t>(y) * stride + x]; }

  void draw(const Face& face, int x, int y, const std::string& text, uint8_t value = 255) {
    face.draw(origin(), width, height, stride, x, y, text, value);
  }
  bool guardsIntact() {
    // These ranges visit every byte of the buffer once: for a width of 40, x runs from -16 to 55,
    // exactly one stride of 72.
    for (int y = -Guard; y < height + Guard; ++y)
      for (int x = -Guard; x < stride - Guard; ++x) {
        const bool inside = x >= 0 && x < width && y >= 0 && y < height;
        if (!inside && at(x, y) != GuardByte) return false;
      }
    return true;
  }
  int inked() {
    int count = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) count += at(x, y) != 0;
    return count;
  }
};

// Returns null when no face could be opened, so callers must test the pointer before using it.
std::unique_ptr<Face> openBold(int pixels) {
  auto face = Face::open("DejaVu Sans", true);
  if (face) face->setPixelHeight(pixels);
  return face;
}

TEST(TextMask, ResolvesInstalledFamiliesAndFallsBackToABoldSans) {
  struct Case {
    const char* family;
    bool bold;
    const char* expectedFamily;  // null: any sans-serif substitute
  };
  const Case cases[] = {
      {"DejaVu Sans", false, "DejaVu Sans"},
      {"DejaVu Sans", true, "DejaVu Sans"},
      {"DejaVu Serif", true, "DejaVu Serif"},
      {"verdana", true, nullptr},
      {"no such family at all", true, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    const auto face = Face::open(c.family, c.bold);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(std::filesystem::exists(face->file())) << face->file();
    // The requested weight must hold for substitutes as well, not just for families found by name.
    EXPECT_EQ(face->bold(), c.bold) << face->name();
    if (c.expectedFamily) {
      // With a start position of 0, rfind can match only at the beginning, so this is a prefix
      // test that leaves room for style words after the family name.
      EXPECT_EQ(face->name().rfind(c.expectedFamily, 0), 0u) << face->name();
    } else {
      // Verdana itself when installed; otherwise fontconfig's sans-serif choice.
      const std::string name = face->name();
      EXPECT_TRUE(name.find("Verdana") != std::string::npos ||
                  (name.find("Sans") != std::string::npos && name.find("Mono") == std::string::npos))
          << name;
    }
  }
}

TEST(TextMask, BoldIsSynthesisedForAFamilyWithoutABoldFace) {
  // DejaVu Math TeX Gyre has only a regular face (package fonts-dejavu-extra).
  const auto regular = Face::open("DejaVu Math TeX Gyre", false);
  // Asking for an absent family can yield a substitute, so a non-null face is not enough. Without
  // the name check the test could compare a family that has a bold face of its own.
  if (!regular || regular->name().rfind("DejaVu Math TeX Gyre", 0) != 0)
    GTEST_SKIP() << "DejaVu Math TeX Gyre is not installed";
  const auto bold = Face::open("DejaVu Math TeX Gyre", true);
  ASSERT_NE(bold, nullptr);
  EXPECT_FALSE(regular->bold());
  EXPECT_TRUE(bold->bold()) << bold->name();
  regular->setPixelHeight(40);
  bold->setPixelHeight(40);
  GuardedMask thin(300, 60), thick(300, 60);
  thin.draw(*regular, 0, 0, "Tavrix");
  thick.draw(*bold, 0, 0, "Tavrix");
  // Bold must ink over a quarter more cells: if the regular text covers 1000, the bold one needs
  // at least 1251.
  EXPECT_GT(thick.inked(), thin.inked() * 5 / 4) << "regular " << thin.inked() << ", bold " << thick.inked();
}

TEST(TextMask, DrawsOnlyInsideTheMeasuredLineBoxWithTwoValues) {
  const auto face = openBold(40);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->pixelHeight(), 40);
  EXPECT_EQ(face->lineHeight(), face->ascent() + face->descent());
  // A line box somewhat taller than the character height, most of it above the baseline.
  EXPECT_GE(face->lineHeight(), 40);
  EXPECT_LE(face->lineHeight(), 60);
  EXPECT_GT(face->ascent(), 3 * face->descent());

  const std::string text = "Tavrix";
  const int width = face->measure(text);
  EXPECT_GT(width, 100);
  EXPECT_LT(width, 200);
  // Equality needs whole-pixel advances that do not depend on where the text is cut, and no
  // kerning between the v and the r.
  EXPECT_EQ(face->measure("Tav") + face->measure("rix"), width) << "advances add up";

  constexpr int X = 20, Y = 10;
  constexpr uint8_t Value = 200;
  GuardedMask mask(width + 40, face->lineHeight() + 20);
  mask.draw(*face, X, Y, text, Value);
  // The extremes start reversed, so a blank mask fails the limits below: left would still be
  // INT_MAX, far beyond X + 4.
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  std::set<int> values;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      values.insert(mask.at(x, y));
      if (mask.at(x, y) == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  // Set equality demands both values and forbids others, so edges may not be smoothed into
  // intermediate levels.
  EXPECT_EQ(values, (std::set<int>{0, Value}));
  EXPECT_GE(left, X);
  EXPECT_LT(right, X + width);
  EXPECT_GE(top, Y);
  EXPECT_LT(bottom, Y + face->lineHeight());
  // The ink fills the box: capitals reach near the ascent, the word spans nearly its advance.
  EXPECT_LE(left, X + 4);
  EXPECT_GE(right, X + width - 6);
  // The baseline lies at Y + ascent, so the highest ink must be at least 26 rows above it.
  EXPECT_LE(top, Y + face->ascent() - 26) << "cap height of a 40 px face";
  EXPECT_GE(bottom, Y + face->ascent() - 2) << "the word sits on the baseline";
  EXPECT_TRUE(mask.guardsIntact());
}

TEST(TextMask, ClipsAtEveryEdgeWithoutTouchingGuardBytes) {
  const auto face = openBold(40);
  ASSERT_NE(face, nullptr);
  const std::string text = "Tavrix Wg";
  const int textWidth = face->measure(text), lineHeight = face->lineHeight();
  // The mask is lower than one line of the 40 pixel face, so even a text placed at y = 0 runs past
  // the bottom edge.
  constexpr int W = 64, H = 32;
  struct Case {
    int x, y;
    bool someInk;
  };
  // The first six positions leave part of the text in view: x = W - 20, for instance, shows it in
  // columns 44 to 63. The other nine put it wholly outside. Near the int limits, x plus the text
  // width no longer fits an int, so clipping must not rely on that sum.
  const Case cases[] = {
      {-textWidth / 2, 0, true},     {W - 20, 0, true},          {0, -lineHeight / 2, true},
      {0, H - 20, true},             {-30, -25, true},           {W - 10, H - 12, true},
      {-textWidth - 30, 0, false},   {W + 2, 0, false},          {0, -lineHeight - 30, false},
      {0, H + 2, false},             {INT_MIN, INT_MIN, false},  {INT_MAX, INT_MAX, false},
      {INT_MIN, 0, false},           {0, INT_MAX, false},        {INT_MAX - 5, INT_MIN + 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    GuardedMask mask(W, H);
    mask.draw(*face, c.x, c.y, text);
    EXPECT_TRUE(mask.guardsIntact());
    EXPECT_EQ(mask.inked() > 0, c.someInk) << mask.inked() << " pixels";
  }
}

TEST(TextMask, InvalidArgumentsDrawNothing) {
  const auto face = openBold(20);
  ASSERT_NE(face, nullptr);
  GuardedMask mask(40, 30);
  mask.draw(*face, 0, 0, "");
  // From here each call breaks a single argument and keeps the others usable, so no check can hide
  // behind another. The mask is shared, and ink from any call would remain for the count below.
  face->draw(nullptr, 40, 30, mask.stride, 0, 0, "x");
  face->draw(mask.origin(), 0, 30, mask.stride, 0, 0, "x");
  face->draw(mask.origin(), 40, -1, mask.stride, 0, 0, "x");
  face->draw(mask.origin(), 40, 30, 39, 0, 0, "x");  // stride below the width
  EXPECT_EQ(mask.inked(), 0);
  EXPECT_TRUE(mask.guardsIntact());
  EXPECT_EQ(face->measure(""), 0);
}

TEST(TextMask, InvalidUtf8BecomesReplacementCharactersAndControlsAreSkipped) {
  const auto face = openBold(24);
  ASSERT_NE(face, nullptr);
  const int replacement = face->measure("\xEF\xBF\xBD");
  // A zero width would make the replacement counts vanish from the sums compared below.
  ASSERT_GT(replacement, 0);
  struct Case {
    const char* bytes;
    // F0 9F 98 correctly begins a four-byte character and counts once; in E0 80 80 the second byte
    // may not follow E0, so each byte counts separately.
    int replacements;  // one per maximal invalid subsequence
    const char* valid;  // the valid characters among the bytes
  };
  // "\xC3" "A" is written as two literals because A is a hex digit and would otherwise be read as
  // part of the escape.
  const Case cases[] = {
      {"\xC3", 1, ""},                  // cut short
      {"\xF0\x9F\x98", 1, ""},          // cut short after a valid prefix
      {"\xE2\x82", 1, ""},              {"\xC3" "A", 1, "A"},     // continuation missing
      {"\xFF", 1, ""},                  {"\x80\xBF", 2, ""},      // no lead byte
      {"\xC0\xAF", 2, ""},              {"\xE0\x80\x80", 3, ""},  // overlong
      {"\xED\xA0\x80", 3, ""},                                   // surrogate
      {"\xF4\x90\x80\x80", 4, ""},                               // above U+10FFFF
  };
  for (const auto& c : cases) {
    const std::string text = c.bytes;
    SCOPED_TRACE(testing::PrintToString(text));
    // For C3 followed by A, the width must be one replacement plus the width of A: the bad lead
    // byte must not swallow the letter.
    EXPECT_EQ(face->measure(text), c.replacements * replacement + face->measure(c.valid));
    GuardedMask mask(200, 40);
    mask.draw(*face, 0, 0, text);
    EXPECT_GT(mask.inked(), 0);
    EXPECT_TRUE(mask.guardsIntact());
  }
  // Valid multi-byte characters are not replacements.
  EXPECT_NE(face->measure("\xC3\xA9"), replacement);  // é
  // The explicit length of 9 keeps the embedded null character; without it the string would end
  // there and lose the D. C2 85 is a control character encoded in two bytes.
  EXPECT_EQ(face->measure(std::string("A\nB\tC\x7F\r\0D", 9) + "\xC2\x85"), face->measure("ABCD"));
  GuardedMask controls(100, 40);
  controls.draw(*face, 0, 0, "\n\t\x01\x1B\x7F\xC2\x80\xC2\x9F");
  EXPECT_EQ(controls.inked(), 0);
}

TEST(TextMask, SizesAreClampedToOneToTheMaximum) {
  const auto face = openBold(10);
  ASSERT_NE(face, nullptr);
  struct Case {
    int requested, used;
  };
  const Case cases[] = {{0, 1},
                        {-40, 1},
                        {INT_MIN, 1},
                        {1, 1},
                        {platform::text::MaxPixelHeight, platform::text::MaxPixelHeight},
                        {platform::text::MaxPixelHeight + 1, platform::text::MaxPixelHeight},
                        {INT_MAX, platform::text::MaxPixelHeight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    // One face is resized again and again, so metrics kept from the previous size would fail the
    // checks that follow.
    face->setPixelHeight(c.requested);
    EXPECT_EQ(face->pixelHeight(), c.used);
    EXPECT_GE(face->lineHeight(), c.used);
    // The extra 2 matters at tiny sizes, where rounding weighs most: a 1 pixel face may have a
    // line height of 1 to 4.
    EXPECT_LE(face->lineHeight(), 2 * c.used + 2);
    GuardedMask mask(50, 50);
    // At 1 pixel the line ends above the mask; at the maximum the glyphs are cut at the mask's
    // edges.
    mask.draw(*face, -10, -20, "Wg\xE2\x82\xAC");
    EXPECT_TRUE(mask.guardsIntact());
  }
  // At the largest size one capital fills a large mask.
  face->setPixelHeight(platform::text::MaxPixelHeight);
  EXPECT_GT(face->measure("W"), 500);
  GuardedMask big(1200, 1200);
  big.draw(*face, 0, 0, "W");
  EXPECT_GT(big.inked(), 100000);
  EXPECT_TRUE(big.guardsIntact());
}

TEST(TextMask, VeryLongTextsStopAtTheRightEdge) {
  const auto face = openBold(24);
  ASSERT_NE(face, nullptr);
  std::string huge;
  for (int i = 0; i < (1 << 20); ++i) huge += "Tavrix \xE2\x82\xAC ";  // 12 MiB
  // Byte 48 falls between two characters, so the prefix is still valid UTF-8. Being wider than 300
  // pixels, it covers everything a mask of that width can show.
  const std::string prefix = huge.substr(0, 48);
  ASSERT_GT(face->measure(prefix), 300);

  GuardedMask whole(300, 40), start(300, 40);
  const auto began = std::chrono::steady_clock::now();
  whole.draw(*face, 3, 5, huge);
  const auto elapsed = std::chrono::steady_clock::now() - began;
  start.draw(*face, 3, 5, prefix);
  // Compares guard bytes too, so the long text must leave exactly the same buffer as its visible
  // beginning.
  EXPECT_EQ(whole.bytes, start.bytes);
  // Laying out all 12 MiB would take seconds; the visible part takes well under a millisecond.
  EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

TEST(TextMask, FacesWorkOnSeveralThreadsAtOnce) {
  const auto reference = openBold(30);
  ASSERT_NE(reference, nullptr);
  GuardedMask expected(200, 50);
  expected.draw(*reference, 2, 2, "Tavrix");

  constexpr int Threads = 4;
  // Each thread writes only its own element, so no lock is needed.
  std::vector<int> matches(Threads, 0);
  std::vector<std::thread> threads;
  // t is captured by value because the loop changes it while earlier threads run; the rest is
  // shared by reference and outlives them through the joins below.
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        const auto face = openBold(30);
        // A failed open leaves the count below 5, so the main thread reports it.
        if (!face) continue;
        GuardedMask mask(200, 50);
        mask.draw(*face, 2, 2, "Tavrix");
        matches[t] += mask.bytes == expected.bytes;
      }
    });
  // Joining first makes every thread's count complete and visible before it is read.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < Threads; ++t) EXPECT_EQ(matches[t], 5) << "thread " << t;
}

}  // namespace
