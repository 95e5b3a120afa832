// The picture encoders, byte for byte, on pictures small enough to work out by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "picture_writer.h"

namespace fs = std::filesystem;
using pictures::encodeBmp24;
using pictures::encodeBmp8;
using pictures::encodeTga24;

namespace {

// A 2 × 2 picture, row 0 at the top: 11 22 33 | 44 55 66 over 77 88 99 | AA BB CC (red, green,
// blue).
const uint32_t TwoByTwo[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};

TEST(PictureWriter, Bmp24HeadersRowsBottomUpAndPadding) {
  const std::vector<uint8_t> expected = {
      'B', 'M', 70, 0, 0, 0,   // file size: 54 + 2 rows of 8 bytes
      0, 0, 0, 0, 54, 0, 0, 0,  // reserved, pixel data offset
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,  // header size, width, height (positive: bottom up)
      1, 0, 24, 0, 0, 0, 0, 0,  // planes, bits per pixel, no compression
      16, 0, 0, 0,              // pixel data size
      0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,  // 2835 dots per metre both ways
      0, 0, 0, 0, 0, 0, 0, 0,              // colours used, important
      0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0, 0,  // bottom row first, blue green red, 2 padding bytes
      0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0};
  EXPECT_EQ(encodeBmp24(TwoByTwo, 2, 2), expected);
}

TEST(PictureWriter, Bmp24RowsOfWholeWordsNeedNoPadding) {
  const uint32_t four[4] = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
  const std::vector<uint8_t> bytes = encodeBmp24(four, 4, 1);
  ASSERT_EQ(bytes.size(), 54u + 12u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()),
            (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(PictureWriter, Bmp8PaletteBlueGreenRedReservedThenPaddedRows) {
  uint32_t palette[256] = {};
  palette[0] = 0x102030;
  palette[1] = 0xFFEEDD;
  palette[255] = 0xA0B0C0;
  const uint8_t indices[6] = {1, 2, 3, 4, 5, 255};  // top row 1 2 3, bottom row 4 5 255
  const std::vector<uint8_t> bytes = encodeBmp8(indices, 3, 2, palette);
  const std::vector<uint8_t> header = {
      'B', 'M', 0x3E, 0x04, 0, 0,  // file size 1086: 54 + 1024 + 2 rows of 4 bytes
      0, 0, 0, 0, 0x36, 0x04, 0, 0,  // pixel data at 1078
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,
      1, 0, 8, 0, 0, 0, 0, 0,
      8, 0, 0, 0,
      0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,
      0, 1, 0, 0, 0, 0, 0, 0};  // 256 colours used
  ASSERT_EQ(bytes.size(), 1086u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 54), header);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.begin() + 62),
            (std::vector<uint8_t>{0x30, 0x20, 0x10, 0, 0xDD, 0xEE, 0xFF, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1074, bytes.begin() + 1078),
            (std::vector<uint8_t>{0xC0, 0xB0, 0xA0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1078, bytes.end()),
            (std::vector<uint8_t>{4, 5, 255, 0, 1, 2, 3, 0}));
}

TEST(PictureWriter, Tga24HeaderAndRowsBottomUpWithoutPadding) {
  const std::vector<uint8_t> expected = {
      0, 0, 2,                  // no identifier, no colour map, uncompressed true colour
      0, 0, 0, 0, 0,            // colour map: first entry, length, entry size
      0, 0, 0, 0,               // origin
      2, 0, 2, 0, 24, 0,        // width, height, bits per pixel, descriptor (origin lower left)
      0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA,  // bottom row first, blue green red
      0x33, 0x22, 0x11, 0x66, 0x55, 0x44};
  EXPECT_EQ(encodeTga24(TwoByTwo, 2, 2), expected);
}

TEST(PictureWriter, SizesOutsideTheFormatsGiveNothing) {
  uint32_t palette[256] = {};
  const uint8_t index = 0;
  EXPECT_TRUE(encodeBmp24(TwoByTwo, 0, 2).empty());
  EXPECT_TRUE(encodeBmp24(TwoByTwo, 2, -1).empty());
  EXPECT_TRUE(encodeBmp8(&index, 1, 0, palette).empty());
  EXPECT_TRUE(encodeTga24(TwoByTwo, 65536, 1).empty());
}

TEST(PictureWriter, FileAppearsCompleteOrNotAtAll) {
  const fs::path folder = fs::temp_directory_path() / ("kelvara-writer-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::vector<uint8_t> bytes = encodeTga24(TwoByTwo, 2, 2);
  std::string error;
  ASSERT_TRUE(pictures::writeFile((folder / "a.tga").string(), bytes, error)) << error;
  std::ifstream in(folder / "a.tga", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), bytes);
  EXPECT_FALSE(fs::exists(folder / "a.tga.partial"));

  EXPECT_FALSE(pictures::writeFile((folder / "missing" / "b.tga").string(), bytes, error));
  EXPECT_NE(error.find("missing/b.tga"), std::string::npos) << error;
  fs::remove_all(folder);
}

}  // namespace
