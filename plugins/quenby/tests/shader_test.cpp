#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "plugin_harness.h"
#include "row_shader.h"
#include "shader.h"
#include "sine.h"

namespace quenby {
namespace {

TEST(QuenbyBands, SumsBothChannelsOverOverlappingBands) {
  struct Case {
    int first, last, level;
    float low, middle, high;
  };
  const Case cases[] = {
      {0, 63, 255, 64 * 510 / 65536.0f, 0, 0},
      {64, 127, 100, 64 * 200 / 65536.0f, 64 * 200 / 65536.0f, 0},
      {128, 191, 7, 0, 64 * 14 / 65536.0f, 64 * 14 / 65536.0f},
      {0, 255, 255, 128 * 510 / 65536.0f, 128 * 510 / 65536.0f, 128 * 510 / 65536.0f},
  };
  for (const Case& c : cases) {
    const FrameData frame =
        testing_support::spectrumBandFrame(0, c.first, c.last, static_cast<uint8_t>(c.level));
    const BandLevels bands = measureBands(frame);
    EXPECT_FLOAT_EQ(bands.low, c.low) << "bins " << c.first << ".." << c.last;
    EXPECT_FLOAT_EQ(bands.middle, c.middle) << "bins " << c.first << ".." << c.last;
    EXPECT_FLOAT_EQ(bands.high, c.high) << "bins " << c.first << ".." << c.last;
  }
}

TEST(QuenbyPalette, WeightsRiseWithDistanceFromTheDarkMiddle) {
  const Palette palette = buildPalette({0.3f, 0.1f, 0.2f}, SoftBlend);
  EXPECT_EQ(palette[0].weight, 133);    // k = 127: (127 / 11)^2 = 133.3
  EXPECT_EQ(palette[127].weight, 0);    // k = 0
  EXPECT_EQ(palette[128].weight, 0);    // k = 1
  EXPECT_EQ(palette[138].weight, 1);    // k = 11
  EXPECT_EQ(palette[255].weight, 135);  // k = 128: 135.4
}

TEST(QuenbyPalette, LevelsNormalisedPerMode) {
  struct Case {
    const char* what;
    BandLevels bands;
    int32_t mode;
    // Expected red, green, blue of entries 0 (k = 127) and 254 (k = 127, channels rotated).
    int first[3], last[3];
  };
  const Case cases[] = {
      {"silence is black in every mode", {0, 0, 0}, SoftBlend, {0, 0, 0}, {0, 0, 0}},
      {"silence in mode add", {0, 0, 0}, Add, {0, 0, 0}, {0, 0, 0}},
      {"equal levels are black outside mode add", {0.4f, 0.2f, 0.1f}, Average, {0, 0, 0}, {0, 0, 0}},
      // Mode add keeps the minimum and halves: three equal levels give 0.5 each: 127 x 0.5.
      {"equal levels in mode add", {0.4f, 0.2f, 0.1f}, Add, {63, 63, 63}, {63, 63, 63}},
      // Only the bass: L = 2 after the minimum is taken off and the result doubled.
      {"bass only", {0.5f, 0, 0}, SoftBlend, {254, 0, 0}, {0, 254, 0}},
      // low 0.2, mid 2 x 0.2 = 0.4, high 4 x 0.05 = 0.2: minus 0.2 -> (0, 0.2, 0) -> (0, 2, 0).
      {"middle leads", {0.2f, 0.2f, 0.05f}, Replace, {0, 254, 0}, {0, 0, 254}},
      // Mode add: (0.2, 0.4, 0.2) / 0.4 x 0.5 = (0.25, 0.5, 0.25).
      {"middle leads in mode add", {0.2f, 0.2f, 0.05f}, Add, {31, 63, 31}, {31, 31, 63}},
  };
  for (const Case& c : cases) {
    const Palette palette = buildPalette(c.bands, c.mode);
    const PaletteEntry& first = palette[0];
    const PaletteEntry& last = palette[254];
    EXPECT_EQ(first.red, c.first[0]) << c.what;
    EXPECT_EQ(first.green, c.first[1]) << c.what;
    EXPECT_EQ(first.blue, c.first[2]) << c.what;
    EXPECT_EQ(last.red, c.last[0]) << c.what;
    EXPECT_EQ(last.green, c.last[1]) << c.what;
    EXPECT_EQ(last.blue, c.last[2]) << c.what;
    EXPECT_EQ(palette[127].red + palette[127].green + palette[127].blue, 0) << c.what;
  }
}

TEST(QuenbyPalette, ChannelsKeepTheirLowByteAtTheUnusedLastEntry) {
  // k = 128 with a factor of 2 is 256, which keeps its low eight bits: 0.
  const Palette palette = buildPalette({0.5f, 0, 0}, SoftBlend);
  EXPECT_EQ(palette[255].green, 0);
  EXPECT_EQ(palette[253].green, 252);  // k = 126
}

TEST(QuenbyShaderParameters, TwistFlipsOnlyWhenTheBassMoreThanDoubles) {
  struct Step {
    float low;
    float expectedSign;
  };
  // bass = 0.3 x low. From 0 any bass is "more than doubled"; exactly doubled is not.
  const Step steps[] = {
      {0.5f, -1}, {0.5f, -1}, {1.0f, -1}, {0.4f, -1}, {0.9f, 1}, {0.0f, 1}, {0.0f, 1}, {0.1f, -1},
  };
  ShaderParameters parameters;
  int index = 0;
  for (const Step& step : steps) {
    updateShaderParameters(parameters, {step.low, 0.25f, 0.5f}, 1.5f);
    EXPECT_EQ(parameters.twistSign, step.expectedSign) << "step " << index;
    EXPECT_FLOAT_EQ(parameters.twist, step.expectedSign * 0.3f * step.low) << "step " << index;
    ++index;
  }
  EXPECT_FLOAT_EQ(parameters.rippleDepth, 4.0f);   // 16 x middle
  EXPECT_FLOAT_EQ(parameters.ripplePhase, 3.0f);   // 12 x middle
  EXPECT_FLOAT_EQ(parameters.rippleScale, 4.5f);   // 8 - 7 x high
  EXPECT_FLOAT_EQ(parameters.armsFactor, 1.5f);
}

TEST(QuenbyPolarTable, OffsetsFromTheTruncatedCentre) {
  const auto table = buildPolarTable(5, 4, 2.0f);  // centre column 2, centre row 2
  ASSERT_EQ(table.size(), 20u);
  const auto at = [&](int column, int row) { return table[static_cast<size_t>(row) * 5 + column]; };
  EXPECT_FLOAT_EQ(at(2, 2).radius, 0.0f);
  EXPECT_FLOAT_EQ(at(4, 2).radius, 4.0f);                    // dx 2 x zoom 2
  EXPECT_FLOAT_EQ(at(0, 0).radius, std::sqrt(8.0f) * 2.0f);  // dx -2, dy -2
  EXPECT_FLOAT_EQ(at(4, 2).angle, std::atan2(2.0f, 0.0f));  // column offset first
  EXPECT_FLOAT_EQ(at(2, 0).angle, std::atan2(0.0f, -2.0f));  // straight above: the seam at pi
  EXPECT_FLOAT_EQ(at(2, 3).angle, 0.0f);
}

TEST(QuenbyPolarTable, SharedOutRowsGiveTheSameTableBitForBit) {
  struct Size {
    int32_t width, height;
  };
  for (const Size size : {Size{1, 1}, Size{7, 33}, Size{203, 97}, Size{64, 160}}) {
    const PolarTable plain = buildPolarTable(size.width, size.height, 1.5f);
    for (int threads : {2, 3, 8}) {
      const PolarTable shared = buildPolarTable(size.width, size.height, 1.5f, threads);
      ASSERT_EQ(shared.size(), plain.size());
      EXPECT_EQ(std::memcmp(shared.data(), plain.data(), plain.size() * sizeof(PolarPoint)), 0)
          << size.width << "x" << size.height << ", " << threads << " threads";
    }
  }
}

struct RowForm {
  const char* name;
  void (*function)(const ShaderParameters&, const PolarPoint*, int32_t, int32_t, RowScratch&);
};
// Both forms of the row path this processor can run.
std::vector<RowForm> rowForms() {
  std::vector<RowForm> forms = {{"portable", rowPaletteIndicesPortable}};
  if (avx2Available()) forms.push_back({"avx2", rowPaletteIndicesAvx2});
  return forms;
}

TEST(QuenbyPaletteIndex, DitherRoundingAndRange) {
  ShaderParameters flat;  // d = f = b = 0, e = 8: v = sin(a x angle)
  flat.armsFactor = 1;
  const float quarterTurn = static_cast<float>(M_PI / 2);
  struct Case {
    float angle;
    int row, column, expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0},             // 0 + 0.25
      {0, 0, 1, 0},             // 0 - 0.25, magnitude 0
      {quarterTurn, 0, 0, 254}, // 254 + 0.25
      {quarterTurn, 1, 0, 254}, // 254 - 0.25
      {-quarterTurn, 1, 1, 254},
      // sin(0.01) x 254 = 2.540 -> 2.79 and 2.29
      {0.01f, 2, 4, 3},
      {0.01f, 2, 5, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exactPaletteIndex(flat, {0, c.angle}, c.row, c.column), c.expected)
        << "angle " << c.angle << " at " << c.row << "," << c.column;
  }
  // A radius of nan or inf (zoom from a broken settings file) stays inside the palette.
  ShaderParameters twisted = flat;
  twisted.twist = 0.25f;
  for (const float radius : {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(exactPaletteIndex(twisted, {radius, 1}, 0, 0), 0);
    const PolarPoint point{radius, 1};
    RowScratch scratch;
    for (const RowForm form : rowForms()) {
      form.function(twisted, &point, 1, 0, scratch);
      EXPECT_EQ(scratch.indices.at(0), 0) << form.name;
    }
  }
}

TEST(QuenbyQuickSine, StaysWithinItsErrorBound) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> small(-10, 10), large(-QuickSineLimit, QuickSineLimit);
  double worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const Double2 x = {small(random), large(random)};
    const Double2 y = quickSine(x);
    for (int lane = 0; lane < 2; ++lane) worst = std::max(worst, std::fabs(y[lane] - std::sin(x[lane])));
  }
  EXPECT_LT(worst, QuickSineError);
}

// The quick row path must give exactly the indices of the runtime's sin, also for huge arms or
// zoom (arguments beyond the quick sine's range), odd and even widths and several chunks a row.
TEST(QuenbyPaletteIndex, RowPathMatchesTheExactPathEverywhere) {
  struct Setting {
    float halfArms, zoom;
    int width, height;
  };
  const Setting settings[] = {{1.5f, 2.0f, 263, 61}, {0.5f, 0.25f, 1, 9},  {4.0f, 9.0f, 2, 7},
                              {6e5f, 2.0f, 517, 20}, {1.5f, 1e6f, 300, 11}, {2.5f, 1.0f, 640, 40}};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> level(0, 255);
  int64_t compared = 0, differing = 0;
  for (const Setting& setting : settings) {
    const auto table = buildPolarTable(setting.width, setting.height, setting.zoom);
    ShaderParameters parameters;
    RowScratch scratch;
    for (int frame = 0; frame < 6; ++frame) {
      FrameData data = testing_support::silentFrame();
      for (auto& channel : data.spectrum)
        for (auto& bin : channel) bin = static_cast<uint8_t>(level(random));
      updateShaderParameters(parameters, measureBands(data), setting.halfArms);
      for (int row = 0; row < setting.height; ++row) {
        const PolarPoint* points = table.data() + static_cast<size_t>(row) * setting.width;
        for (const RowForm form : rowForms()) {
          form.function(parameters, points, setting.width, row, scratch);
          for (int column = 0; column < setting.width; ++column) {
            ++compared;
            differing += scratch.indices[column] != exactPaletteIndex(parameters, points[column], row, column);
          }
        }
      }
    }
  }
  EXPECT_EQ(differing, 0) << "of " << compared << " pixels";
}

TEST(QuenbyCombine, ModesOnOneChannelTriple) {
  PaletteEntry entry;
  entry.red = 200, entry.green = 100, entry.blue = 10, entry.weight = 64;  // w = 0.25
  const uint32_t old = 0xAB8040F0;  // top byte set, red 0x80, green 0x40, blue 0xF0
  struct Case {
    int32_t mode;
    uint32_t expected;
  };
  const Case cases[] = {
      // 0.75 x 128 + 0.25 x 200 = 146; 0.75 x 64 + 25 = 73 (0x49); 0.75 x 240 + 2.5 = 182.5 -> 182
      {SoftBlend, 0x009249B6},
      {Add, 0x00FFA4FA},      // 128 + 200 = 328 -> 255, 64 + 100, 240 + 10
      {Average, 0x00A4527D},  // (128 + 200) / 2, (64 + 100) / 2, (240 + 10) / 2
      {Replace, 0x00C8640A},
      {7, 0x009249B6},  // unknown modes blend
  };
  for (const Case& c : cases) {
    EXPECT_EQ(combine(old, entry, c.mode), c.expected) << "mode " << c.mode;
  }
}

}  // namespace
}  // namespace quenby
