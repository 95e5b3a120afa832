#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "damaged_files.h"
#include "state.h"
#include "test_files.h"

namespace ferrant {
namespace {

// A 24-bit bitmap file: the 54-byte header (only the size fields matter to the loader), then
// `pixels` (0x00RRGGBB, first row stored first) as blue, green, red with rows padded to 4 bytes.
std::vector<char> bitmapBytes(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  std::vector<char> bytes(54, 0);
  bytes[0] = 'B', bytes[1] = 'M';
  const auto put32 = [&](size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  };
  put32(18, width);
  put32(22, height);
  bytes[28] = 24;
  const int rows = height < 0 ? -height : height;
  for (int r = 0; r < rows && width > 0; ++r) {
    for (int m = 0; m < width; ++m) {
      const uint32_t p = pixels[static_cast<size_t>(r) * width + m];
      bytes.push_back(static_cast<char>(p & 0xFF));
      bytes.push_back(static_cast<char>(p >> 8 & 0xFF));
      bytes.push_back(static_cast<char>(p >> 16 & 0xFF));
    }
    for (int pad = (4 - 3 * width % 4) % 4; pad > 0; --pad) bytes.push_back(0);
  }
  return bytes;
}

class LoadTextureTest : public ::testing::Test {
 protected:
  std::string write(const std::vector<char>& bytes) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path_;
  }
  ~LoadTextureTest() override { std::filesystem::remove(path_); }

 private:
  std::string path_ = testing_support::ownTempFile("ferrant_texture_test.bmp");
};

// Each byte of an exact copy is scaled by 255 * 255 / 65536 (rounded down).
uint32_t scaled(uint32_t pixel) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= ((pixel >> shift & 0xFF) * 65025 >> 16) << shift;
  return out;
}

TEST_F(LoadTextureTest, SameSizeIsCopiedSlightlyDarkerRowForRow) {
  std::vector<uint32_t> pixels(256 * 256);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  const auto texture = LoadTexture(write(bitmapBytes(256, 256, pixels)), 256, 256);
  ASSERT_EQ(texture.size(), pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(texture[i], scaled(pixels[i])) << "texel " << i;
  EXPECT_EQ(scaled(0xFFFFFF), 0xFDFDFDu);
}

TEST_F(LoadTextureTest, SmallerPictureIsEnlargedWithByteWiseWeights) {
  // 2 x 2 source, stored rows: (10, 200) then (40, 0) in every channel; row 3 bytes + 2 padding.
  const auto grey = [](uint32_t level) { return level * 0x010101u; };
  const std::vector<uint32_t> pixels = {grey(10), grey(200), grey(40), grey(0)};
  const auto texture = LoadTexture(write(bitmapBytes(2, 2, pixels)), 4, 4);
  ASSERT_EQ(texture.size(), 16u);
  // Target (i, j): source row i / 2, column j / 2, both fractions 0 or 128; neighbours wrap.
  struct Case {
    int row, column;
    uint32_t level;
  };
  const Case cases[] = {
      {0, 0, 10 * 65025 >> 16},                                   // exact source pixel
      {0, 1, (127 * 255 * 10 + 255 * 128 * 200) >> 16},           // half way to the right
      {1, 0, 255 * (127 * 10 + 128 * 40) >> 16},                  // half way down
      {1, 1, (128 * 128 * 0 + 127 * (127 * 10 + 128 * 40) + 127 * 128 * 200) >> 16},
      {0, 3, (127 * 255 * 200 + 255 * 128 * 10) >> 16},           // wraps to column 0
      {3, 3, (128 * 128 * 10 + 127 * (127 * 0 + 128 * 200) + 127 * 128 * 40) >> 16},  // wraps both
  };
  for (const Case& c : cases)
    EXPECT_EQ(texture[c.row * 4 + c.column], grey(c.level)) << c.row << "," << c.column;
}

TEST_F(LoadTextureTest, RowPaddingIsSkippedAndOnlyTheLastRowsPaddingMayBeMissing) {
  // 3 pixels a row: 9 bytes and 3 of padding.
  const std::vector<uint32_t> pixels = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
  std::vector<char> bytes = bitmapBytes(3, 2, pixels);
  bytes.resize(bytes.size() - 3);
  const auto texture = LoadTexture(write(bytes), 3, 2);
  ASSERT_EQ(texture.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(texture[i], scaled(pixels[i])) << i;
}

TEST_F(LoadTextureTest, UnreadableFilesGiveNothing) {
  const std::vector<uint32_t> pixels(16 * 16, 0x808080);
  std::vector<char> good = bitmapBytes(16, 16, pixels);
  struct Case {
    const char* what;
    std::vector<char> bytes;
  };
  std::vector<char> truncated = good;
  truncated.resize(truncated.size() - 20);
  std::vector<char> hugeWidth = good;
  for (int i = 18; i < 22; ++i) hugeWidth[i] = '\x7F';  // 2^31 - 1 x 16 claimed, 16 x 16 present
  const Case cases[] = {
      {"empty file", {}},
      {"header only up to the width", std::vector<char>(good.begin(), good.begin() + 22)},
      {"pixels cut short", truncated},
      {"zero width", bitmapBytes(0, 16, {})},
      {"top-down rows (negative height)", bitmapBytes(16, -16, pixels)},
      {"size far beyond the file", hugeWidth},
  };
  for (const Case& c : cases) EXPECT_TRUE(LoadTexture(write(c.bytes), 256, 256).empty()) << c.what;
  EXPECT_TRUE(LoadTexture(testing::TempDir() + "no_such_texture.bmp", 256, 256).empty());
}

TEST(LoadTextureFiles, DamagedAndOddFilesGiveNothingWithinLimits) {
  testing_support::expectDamagedFilesRefused(testing_support::FileLayout::Bitmap, "tex.bmp",
                                             [](const std::string& path) { return !LoadTexture(path, 256, 256).empty(); });
}

// A picture as large as the loader takes costs what the target costs: only the rows the
// resampling touches are read. Sparse files: the pixels read as black.
TEST(LoadTextureFiles, TheLargestPictureIsReadInBoundedMemoryOneSideMoreIsRefused) {
  const std::string path = testing_support::ownTempFile("tex.bmp");
  const auto claim = [&](int32_t width, int32_t height) {
    std::vector<char> header = bitmapBytes(width, 0, {});  // no rows: the length is set below
    for (int i = 0; i < 4; ++i) header[22 + i] = static_cast<char>(static_cast<uint32_t>(height) >> (8 * i));
    std::ofstream(path, std::ios::binary).write(header.data(), static_cast<std::streamsize>(header.size()));
    const int64_t stride = (3 * int64_t{width} + 3) / 4 * 4;
    std::filesystem::resize_file(path, static_cast<uintmax_t>(54 + stride * height));
    return path;
  };
  const auto blackTexture = [](const std::string& file) {
    const std::vector<uint32_t> texture = LoadTexture(file, 256, 256);
    return texture.size() == 256 * 256 && std::all_of(texture.begin(), texture.end(), [](uint32_t t) { return t == 0; });
  };
  EXPECT_EQ(testing_support::answerWithinLimits(blackTexture, claim(MaxTextureSide, MaxTextureSide)), "accepted");
  EXPECT_EQ(testing_support::answerWithinLimits(blackTexture, claim(MaxTextureSide + 1, 16)), "refused");
  EXPECT_EQ(testing_support::answerWithinLimits(blackTexture, claim(16, MaxTextureSide + 1)), "refused");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ferrant
