#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "plugin_harness.h"

using testing_support::Picture;
using testing_support::PluginLibrary;

namespace {

// A fresh copy of the library for every test: state is process-wide static data of the library.
struct Grambel {
  PluginLibrary library{GRAMBEL_PATH};
  PluginDescriptor& plugin = library.descriptor();
  Grambel() { plugin.initialise(); }
};

// Bass level e from a bass sum spread over the ten bass bins (0..4 of both channels).
FrameData bassFrame(int bassSum, int trebleBinLevel = 0) {
  FrameData frame = testing_support::spectrumBandFrame(0, 19, 79, static_cast<uint8_t>(trebleBinLevel));
  for (int i = 0; i < 10; ++i) frame.spectrum[i / 5][i % 5] = static_cast<uint8_t>(bassSum / 10 + (i < bassSum % 10));
  return frame;
}

TEST(Grambel, DescriptorValues) {
  PluginLibrary library(GRAMBEL_PATH);
  const PluginDescriptor& d = library.descriptor();
  EXPECT_EQ(d.version, 0u);
  EXPECT_STREQ(d.name, "Grambel");
  EXPECT_EQ(d.requiredData, static_cast<uint32_t>(RequireSpectrum | AllowEngineEffects));
  EXPECT_EQ(d.saveSettings("/nonexistent/file.ini"), 1);
  EXPECT_EQ(d.loadSettings("/nonexistent/file.ini"), 1);
}

// The first silent frame of a fresh library, computed here independently: the walk is the
// generator's default sequence, both angles are 0 (so screen x = walk z, screen y = -walk x),
// step 1, and the blue channel takes the light.
TEST(Grambel, FirstSilentFrameMatchesIndependentComputation) {
  Grambel grambel;
  const int width = 64, height = 48, pitch = 71;
  std::vector<uint32_t> expected(static_cast<size_t>(width) * height, 0);
  auto add = [&](int x, int y, int amount) {
    uint32_t& p = expected[static_cast<size_t>(y) * width + x];
    if (static_cast<int>(p & 0xFF) < 254 - amount) p += static_cast<uint32_t>(amount);
  };
  auto block = [&](int x, int y) {
    for (int row = 0; row < 3; ++row) {
      add(x, y + row, 1);
      add(x + 1, y + row, 2);
      add(x + 2, y + row, 1);
    }
  };
  uint32_t state = 1;
  int wx = 0, wy = 0, wz = 0;
  for (int i = 0; i < 10000; ++i) {
    state = state * 214013u + 2531011u;
    const int r = static_cast<int>((state >> 16) & 0x7FFF) % 6;
    int* axis[3] = {&wx, &wy, &wz};
    *axis[r / 2] += r % 2 ? -1 : 1;
    (void)wy;
    const int sx = wz, sy = -wx;
    const int x = width / 2 + sx, y = height / 2 + sy - 1;
    if (!(x >= 4 && x < width - 4 && y >= 2 && y < height - 2)) continue;
    block(x, y);
    const int mx = width / 2 - sx, my = height / 2 - sy - 1;
    if (mx >= 3 && mx < width - 3 && my >= 1 && my < height - 2) block(mx, my);
  }

  Picture picture(width, height, pitch);
  FrameData silence = testing_support::silentFrame();
  ASSERT_EQ(picture.render(grambel.plugin, silence), 1);
  EXPECT_EQ(picture.visible(), expected);
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(Grambel, BassAboveFortyAdvancesTheColourChannel) {
  struct Case {
    int bassSum;
    int expectedLevel;
    int litShift;  // bit position of the channel that gains light
  };
  // B x 0.1 as a float, times 1.2, truncated: 334 -> 40 (blue stays), 342 -> 41 (green).
  const Case cases[] = {{334, 40, 0}, {342, 41, 8}};
  for (const auto& c : cases) {
    Grambel grambel;
    Picture picture(320, 240);
    FrameData frame = bassFrame(c.bassSum);
    ASSERT_EQ(picture.render(grambel.plugin, frame), 1);
    uint32_t lit = 0;
    for (uint32_t p : picture.visible()) lit |= p;
    EXPECT_NE(lit & (0xFFu << c.litShift), 0u) << "bass sum " << c.bassSum;
    EXPECT_EQ(lit & ~(0xFFu << c.litShift), 0u) << "bass sum " << c.bassSum;
  }
}

TEST(Grambel, ChannelCyclesBlueGreenRedAndNeverPassesTwoHundredFiftyThree) {
  Grambel grambel;
  // Red 252 everywhere: when red is the channel and the step is 2, nothing may change.
  Picture picture(200, 150, 203, 0x00FC0000u);
  FrameData loud = bassFrame(600, 60);  // bass level 72, treble level > 0: step 2
  picture.render(grambel.plugin, loud);  // channel 1 (green) now
  for (uint32_t p : picture.visible()) ASSERT_EQ(p & 0xFF, 0u) << "blue untouched on frame 1";
  const auto afterGreen = picture.visible();
  picture.render(grambel.plugin, loud);  // channel 2 (red), step 2: 252 >= 254 - 2
  EXPECT_EQ(picture.visible(), afterGreen);
  picture.render(grambel.plugin, loud);  // back to blue
  bool blueLit = false;
  for (uint32_t p : picture.visible()) blueLit |= (p & 0xFF) != 0;
  EXPECT_TRUE(blueLit);
  EXPECT_TRUE(picture.outsideUntouched());

  // With step 1 a red byte of 252 gains one and stops at 253.
  Grambel fresh;
  Picture reds(200, 150, 200, 0x00FC0000u);
  FrameData bassOnly = bassFrame(600);
  for (int i = 0; i < 8; ++i) reds.render(fresh.plugin, bassOnly);
  uint32_t maxRed = 0;
  for (uint32_t p : reds.visible()) maxRed = std::max(maxRed, (p >> 16) & 0xFF);
  EXPECT_EQ(maxRed, 253u);
}

TEST(Grambel, TinyPicturesDrawNothingAndStayInside) {
  struct Case {
    int width, height, pitch;
    bool mayDraw;
  };
  const Case cases[] = {{1, 1, 1, false},  {3, 2, 5, false},  {8, 100, 8, false},
                        {100, 4, 103, false}, {9, 5, 9, true}, {9, 5, 16, true}};
  for (const auto& c : cases) {
    Grambel grambel;
    Picture picture(c.width, c.height, c.pitch);
    FrameData silence = testing_support::silentFrame();
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(picture.render(grambel.plugin, silence), 1);
    bool drawn = false;
    for (uint32_t p : picture.visible()) drawn |= p != 0;
    EXPECT_TRUE(picture.outsideUntouched()) << c.width << "x" << c.height << " pitch " << c.pitch;
    if (!c.mayDraw) {
      EXPECT_FALSE(drawn) << c.width << "x" << c.height;
    }
  }
}

TEST(Grambel, NullPointersDrawNothing) {
  Grambel grambel;
  FrameData silence = testing_support::silentFrame();
  uint32_t pixel = 0;
  EXPECT_EQ(grambel.plugin.render(nullptr, 10, 10, 10, &silence), 0);
  EXPECT_EQ(grambel.plugin.render(&pixel, 1, 1, 1, nullptr), 0);
}

// Each library carries its own generator: a second copy loaded while the first one has drawn
// its walk still starts from the generator's first value, so both draw the same first frame.
TEST(Grambel, SecondLibraryInTheProcessHasItsOwnGenerator) {
  namespace fs = std::filesystem;
  const fs::path copy = fs::temp_directory_path() / ("grambel-copy-" + std::to_string(getpid()) + ".svp");
  fs::copy_file(GRAMBEL_PATH, copy, fs::copy_options::overwrite_existing);
  {
    Grambel first;  // its initialise has drawn 10000 values from its generator
    PluginLibrary second(copy.string());
    ASSERT_NE(&second.descriptor(), &first.plugin) << "two separate libraries";
    second.descriptor().initialise();
    FrameData silence = testing_support::silentFrame();
    Picture a(120, 90), b(120, 90);
    a.render(first.plugin, silence);
    b.render(second.descriptor(), silence);
    EXPECT_EQ(a.visible(), b.visible());
  }
  fs::remove(copy);
}

}  // namespace
