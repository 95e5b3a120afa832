/*
 * Builds a 256 x 256 indexed bitmap from two small formulas, reads it back with readPicture and
 * compares the result with the same formulas. The files lie in a temporary folder that is made and
 * removed around each fixture test. Cut, absent and damaged files must be refused, while
 * initialiseState must report a failed read and clear that report after a good one.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "picture_writer.h"
#include "damaged_files.h"
#include "state.h"

namespace gobbet {
namespace {

namespace fs = std::filesystem;

// Different factors for x and y make a flipped or transposed picture show. The cast keeps the
// value modulo 256.
uint8_t indexAt(int x, int y) { return static_cast<uint8_t>(x * 3 + y * 5); }
// The mask matters for high entries: 255 x 0x010305 = 0x010202FB would otherwise run into the
// reserved byte.
uint32_t paletteWord(int e) { return static_cast<uint32_t>((e * 0x010305) & 0xFFFFFF); }

// An 8-bit bitmap whose palette's reserved bytes are not 0, so their place in the word shows.
std::vector<uint8_t> fixtureBytes() {
  std::vector<uint8_t> indices(PictureSize * PictureSize);
  for (int y = 0; y < PictureSize; ++y)
    for (int x = 0; x < PictureSize; ++x) indices[static_cast<size_t>(y) * PictureSize + x] = indexAt(x, y);
  uint32_t palette[256];
  for (int e = 0; e < 256; ++e) palette[e] = paletteWord(e);
  std::vector<uint8_t> bytes = pictures::encodeBmp8(indices.data(), PictureSize, PictureSize, palette);
  // The palette starts at byte 54 with four bytes per entry, the reserved one last. The xor gives
  // each entry a different value there.
  for (int e = 0; e < 256; ++e) bytes[54 + 4 * static_cast<size_t>(e) + 3] = static_cast<uint8_t>(e ^ 0x5A);
  return bytes;
}

class GobbetPictureFile : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("gobbet-picture-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string error;
    const std::string path = (folder / name).string();
    // EXPECT only records a failed write, so the path is returned all the same and the test goes
    // on.
    EXPECT_TRUE(pictures::writeFile(path, bytes, error)) << error;
    return path;
  }
};

TEST_F(GobbetPictureFile, ReadsPaletteWordsAndUprightIndices) {
  const std::vector<uint8_t> bytes = fixtureBytes();
  ASSERT_EQ(bytes.size(), 1078u + 65536u);
  auto file = std::make_unique<PictureFile>();
  ASSERT_TRUE(readPicture(write("gobbet.bmp", bytes).c_str(), *file));
  // The reserved byte belongs in the top eight bits: entry 1 must read 0x5B010305.
  for (int e = 0; e < 256; ++e)
    ASSERT_EQ(file->palette[static_cast<size_t>(e)], paletteWord(e) | static_cast<uint32_t>(e ^ 0x5A) << 24) << e;
  for (int y = 0; y < PictureSize; ++y)
    for (int x = 0; x < PictureSize; ++x)
      ASSERT_EQ(file->indices[static_cast<size_t>(y) * PictureSize + x], indexAt(x, y)) << x << "," << y;
}

TEST_F(GobbetPictureFile, MissingOrShortFilesFail) {
  const std::vector<uint8_t> bytes = fixtureBytes();
  auto file = std::make_unique<PictureFile>();
  // Cuts at an empty file, one byte short of the 54-byte header, one short of the palette's end at
  // 1078, and one pixel short.
  for (const size_t length : {size_t{0}, size_t{53}, size_t{1077}, bytes.size() - 1})
    EXPECT_FALSE(readPicture(write("cut.bmp", {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)}).c_str(), *file))
        << length << " bytes";
  EXPECT_FALSE(readPicture((folder / "absent.bmp").string().c_str(), *file));
  // Bytes after the last pixel are no reason to refuse a file.
  std::vector<uint8_t> longer = bytes;
  longer.resize(bytes.size() + 4096);
  EXPECT_TRUE(readPicture(write("longer.bmp", longer).c_str(), *file));

  auto state = std::make_unique<State>();
  initialiseState(*state, (folder / "absent.bmp").string().c_str());
  EXPECT_TRUE(state->failed);
  // The same State is used again on purpose: a good read must reset the flag the absent file set.
  initialiseState(*state, write("gobbet.bmp", bytes).c_str());
  EXPECT_FALSE(state->failed);
  // Entry 1 is 0x010305: hue, saturation and value of that colour.
  EXPECT_EQ(state->colours[1].hue, toHueColour(state->wheel, 0x010305).hue);
  // Blue, 5, is the largest channel, and the comparison is exact.
  EXPECT_EQ(state->colours[1].v, 5 / 255.0);
  EXPECT_EQ(state->picture[static_cast<size_t>(7) * PictureSize + 9], indexAt(9, 7));
}

// The suite name differs from the fixture's because GoogleTest does not allow TEST and TEST_F in
// one suite.
TEST(GobbetPictureFiles, DamagedAndOddFilesAreRefusedWithinLimits) {
  testing_support::expectDamagedFilesRefused(testing_support::FileLayout::Bitmap, "gobbet.bmp",
                                             [](const std::string& path) {
                                               auto file = std::make_unique<PictureFile>();
                                               return readPicture(path.c_str(), *file);
                                             });
}

}  // namespace
}  // namespace gobbet
