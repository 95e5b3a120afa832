/*
 * Checks the way from colour numbers to pixels: single entries from HSV and RGB, the mix of two
 * palettes, palettes computed by scripts, the scheduler that fades between them, and the
 * letter-boxed output. Expected values are exact, so they fix the scale of 256, the rounding down
 * and the treatment of NaN and infinity. The scheduler is driven only by setting the state's time
 * before each step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layers/color_map.h"
#include "plugin_harness.h"
#include "tavrix_test_support.h"

namespace tavrix {
namespace {

using testing_support::compiled;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

TEST(TavrixColorMap, HsvEntries) {
  // Saturation and value are limited to 0..1, so (0.25, 2, 7) equals (0.25, 1, 1). NaN counts as
  // 0: as saturation it gives white, as value black, and as hue red. An infinite hue also gives
  // red.
  const struct {
    double h, s, v;
    uint32_t expected;
  } cases[] = {
      {0, 1, 1, 0xFF0000},         {1.0 / 3, 1, 1, 0x00FF00},  {2.0 / 3, 1, 1, 0x0000FF},
      {0.5, 1, 0.5, 0x008080},     {0, 0, 1, 0xFFFFFF},        {0.7, 0, 1, 0xFFFFFF},
      {0.25, 2, 7, 0x80FF00},      {0.25, -1, -1, 0x000000},   {0.25, NaN, 1, 0xFFFFFF},
      {0.25, 1, NaN, 0x000000},    {1.0 / 12, 1, 1, 0xFF8000}, {1, 1, 1, 0xFF0000},
      {Infinity, 1, 1, 0xFF0000},  {NaN, 1, 1, 0xFF0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HsvEntry(c.h, c.s, c.v), c.expected) << "h " << c.h << " s " << c.s << " v " << c.v;
  }
  // Hue in whole turns: only the fraction counts, also below 0.
  for (double h : {0.1, 0.25, 0.6, 0.95}) {
    EXPECT_EQ(HsvEntry(h + 1, 0.8, 0.9), HsvEntry(h, 0.8, 0.9)) << h;
    EXPECT_EQ(HsvEntry(h - 1, 0.8, 0.9), HsvEntry(h, 0.8, 0.9)) << h;
  }
  EXPECT_EQ(HsvEntry(-0.25, 1, 1), HsvEntry(0.75, 1, 1));
}

TEST(TavrixColorMap, RgbEntries) {
  // Channels are scaled by 256, cut to whole numbers and limited to 0..255: 0.5 gives 128 (0x80),
  // 0.999 gives 255.7 and so 0xFF, and 0.004 gives 1.02 and so 1.
  EXPECT_EQ(RgbEntry(1, 0, 0), 0xFF0000u) << "256 limited to 255";
  EXPECT_EQ(RgbEntry(-0.1, 0.5, 0.25), 0x008040u);
  EXPECT_EQ(RgbEntry(NaN, Infinity, 1e12), 0x000000u) << "beyond 32 bits truncates to 0x80000000";
  EXPECT_EQ(RgbEntry(0.999, 0.004, 0), 0xFF0100u);
}

TEST(TavrixColorMap, HalfwayThroughAFadeIsTheMeanRoundedDown) {
  Palette a{}, b{}, live{};
  a[0] = 0x00FF0001;
  b[0] = 0x000100FE;
  a[1] = 0x00102030;
  b[1] = 0x00102030;
  live[0] = 0xAB000000;
  // The weight runs from 0 (all a) to 256 (all b). At 128 red is (255 + 1) / 2 = 128, or 0x80, and
  // blue is (1 + 254) / 2 = 127.5, cut to 0x7F.
  MixPalettes(a, b, 128, live);
  EXPECT_EQ(live[0], 0xAB80007Fu) << "the top byte is not written";
  EXPECT_EQ(live[1], 0x00102030u);
  MixPalettes(a, b, 0, live);
  EXPECT_EQ(live[0] & 0xFFFFFF, a[0]);
  MixPalettes(a, b, 256, live);
  EXPECT_EQ(live[0] & 0xFFFFFF, b[0]);
}

TEST(TavrixColorMap, ScriptsRunOncePerEntryOrEveryFrameWithTime) {
  ScriptSets sets;
  Script& ramp = compiled(sets, "(declare color (set $r $value) (set $g (/ $time 100)))");
  Script& timed = compiled(sets, "(declare init (set $useTime 1) (set $relativeTime 1)) "
                                 "(declare color (set $g (/ $time 100)))");
  SetUpColorScript(ramp);
  SetUpColorScript(timed);
  Palette palette{};
  // The first call computes the palette even without force. Green is 5 s / 100 = 0.05, and 0.05 x
  // 256 = 12.8 is cut to 0x0C; at 9 s it is 23.04, so 0x17.
  ComputePalette(ramp, palette, false, 5000);
  EXPECT_EQ(palette[0], 0x000C00u) << "without relative time, Time is the running time: 5 s";
  EXPECT_EQ(palette[128], 0x800C00u);
  EXPECT_EQ(palette[255], 0xFF0C00u);
  ComputePalette(ramp, palette, false, 9000);
  EXPECT_EQ(palette[0], 0x000C00u) << "not recomputed without time or force";
  ComputePalette(ramp, palette, true, 9000);
  EXPECT_EQ(palette[0], 0x001700u);

  // The first frame at 70000 ms becomes time 0, so the call at 80000 ms sees 10 s: 0.1 x 256 =
  // 25.6, cut to 0x19.
  ComputePalette(timed, palette, false, 70000);
  EXPECT_EQ(palette[0], 0x000000u) << "relative time starts at the first frame";
  ComputePalette(timed, palette, false, 80000);
  EXPECT_EQ(palette[0], 0x001900u) << "10 s later, recomputed every frame";
}

TEST(TavrixColorMap, SchedulerCrossFadesToTheNextScript) {
  State state;
  testing_support::useTestClocks(state);
  Script& red = compiled(state.scripts, "(declare color (set $r 1))", "red.tcs");
  Script& blue = compiled(state.scripts, "(declare color (set $b 1))", "blue.tcs");
  state.scripts.list(ScriptKind::Color) = {&red, &blue};
  state.now = 100000;
  StepPaletteScheduler(state);
  PaletteScheduler& p = state.palettes;
  ASSERT_NE(p.currentScript, nullptr);
  // Which of the two scripts comes first is left to the random choice, so the expected colour
  // follows from the one chosen.
  const uint32_t first = p.currentScript == &red ? 0xFF0000 : 0x0000FF;
  EXPECT_EQ(p.live[7], first);
  EXPECT_EQ(p.colorName, p.currentScript->name());
  EXPECT_FALSE(p.fading);
  // The phase ends at phaseEnd itself, not one millisecond later: a step at exactly that time
  // starts the fade, and below another one ends it.
  state.now = p.phaseEnd;
  StepPaletteScheduler(state);
  ASSERT_TRUE(p.fading);
  ASSERT_NE(p.nextScript, nullptr);
  const uint32_t length = p.phaseEnd - p.phaseStart;
  state.now = p.phaseStart + length / 2;
  StepPaletteScheduler(state);
  Palette expected{};
  // Multiplying before dividing keeps the fraction, and 64 bits keep the product from overflowing.
  // A fade of 3000 ms at its middle gives 1500 x 256 / 3000 = 128.
  MixPalettes(p.paletteA, p.paletteB, static_cast<int32_t>(int64_t{length / 2} * 256 / length), expected);
  EXPECT_EQ(p.live, expected);
  state.now = p.phaseEnd;
  StepPaletteScheduler(state);
  EXPECT_FALSE(p.fading);
  EXPECT_EQ(p.currentScript, p.nextScript);
  EXPECT_EQ(p.colorName, p.currentScript->name());
}

TEST(TavrixColorMap, LetterBoxGeometry) {
  // For 3840 x 2160 at 56 percent, the height is 2150.4 cut to 2150 and the top bar (2160 - 2150)
  // / 2 = 5. At 800 x 600 and 100 percent the height is limited to 600, which leaves no bars.
  const struct {
    int32_t width, fullHeight, letterBox, height, top;
  } cases[] = {
      {800, 600, 50, 400, 100}, {600, 800, 100, 600, 100}, {800, 600, 100, 600, 0},
      {1, 1, 10, 0, 0},         {3840, 2160, 56, 2150, 5},
  };
  for (const auto& c : cases) {
    const Geometry g = FrameGeometry(nullptr, c.width, c.fullHeight, c.width, c.letterBox);
    EXPECT_EQ(g.height, c.height) << c.width << "x" << c.fullHeight << " at " << c.letterBox;
    EXPECT_EQ(g.top, c.top) << c.width << "x" << c.fullHeight << " at " << c.letterBox;
  }
}

TEST(TavrixColorMap, ShowPictureDrawsThePaletteBetweenBlackBars) {
  State state;
  // The pitch of 11 exceeds the width of 8, so writing past the end of a row can be noticed. The
  // grey fill shows that the bars are really painted black and not just skipped.
  testing_support::useTestClocks(state);
  ::testing_support::Picture picture(8, 6, 11, 0x00777777);
  state.frame = FrameGeometry(picture.pixels(), 8, 6, 11, 50);  // H = 4, T = 1
  state.pictures.allocate(8, 4);
  for (int i = 0; i < 32; ++i) state.pictures.current()[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) state.palettes.live[i] = 0x00010203u * i;
  ShowPicture(state);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t expected = y >= 1 && y < 5 ? 0x00010203u * ((y - 1) * 8 + x) : 0;
      EXPECT_EQ(picture.at(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_TRUE(picture.outsideUntouched());
}

}  // namespace
}  // namespace tavrix
