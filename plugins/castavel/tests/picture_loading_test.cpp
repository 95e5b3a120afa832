/*
 * Checks how a 24-bit bitmap on disk becomes the table of grey levels drawn by the picture show. A
 * synthetic picture is encoded in memory, written whole, lengthened or cut into a temporary
 * folder, then read back; the expected greys come from the coordinates alone. The fixture class
 * makes that folder before each of its tests and removes it afterwards, so its files last only for
 * one test.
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

namespace castavel {
namespace {

namespace fs = std::filesystem;

// A 256 x 256 fixture whose grey level tells where each pixel was: red = x, green = y,
// blue = (x + y) mod 256.
std::vector<uint8_t> fixtureBytes() {
  std::vector<uint32_t> pixels(TableSize * TableSize);
  for (int y = 0; y < TableSize; ++y)
    for (int x = 0; x < TableSize; ++x)
      pixels[static_cast<size_t>(y) * TableSize + x] =
          (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | ((x + y) & 0xFF);
  return pictures::encodeBmp24(pixels.data(), TableSize, TableSize);
}

// Truncated mean of the three channels: at (200, 100) they are 200, 100 and 300 mod 256 = 44, so
// 344 / 3 gives 114.
uint32_t expectedGrey(int x, int y) { return static_cast<uint32_t>(x + y + ((x + y) & 0xFF)) / 3; }

class CastavelPictureFile : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's folders.
  fs::path folder = fs::temp_directory_path() / ("castavel-picture-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
  // A failed write is recorded but does not stop the test: the path is returned either way.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string error;
    const std::string path = (folder / name).string();
    EXPECT_TRUE(pictures::writeFile(path, bytes, error)) << error;
    return path;
  }
};

TEST_F(CastavelPictureFile, ReadsGreyUprightFromByte54) {
  const std::vector<uint8_t> bytes = fixtureBytes();
  // 54 header bytes and 196608 of pixels; a row of 768 bytes is a multiple of four, so it needs no
  // padding.
  ASSERT_EQ(bytes.size(), 54u + TableSize * TableSize * 3);
  auto table = std::make_unique<Table>();
  ASSERT_TRUE(loadPicture(write("happy2000.bmp", bytes).c_str(), *table));
  for (int y = 0; y < TableSize; ++y)
    for (int x = 0; x < TableSize; ++x)
      ASSERT_EQ((*table)[static_cast<size_t>(y) * TableSize + x], expectedGrey(x, y)) << x << "," << y;

  // Bytes past the picture are not read.
  std::vector<uint8_t> longer = bytes;
  longer.resize(bytes.size() + 1000, 0xFF);
  auto fromLonger = std::make_unique<Table>();
  ASSERT_TRUE(loadPicture(write("longer.bmp", longer).c_str(), *fromLonger));
  EXPECT_EQ(*fromLonger, *table);
}

TEST_F(CastavelPictureFile, ShortOrMissingFilesLeaveTheTableAlone) {
  const std::vector<uint8_t> bytes = fixtureBytes();
  struct Case {
    const char* what;
    size_t length;
  };
  const Case cases[] = {{"one byte short", bytes.size() - 1}, {"header only", 54}, {"empty", 0},
                        {"half", 54 + TableSize * TableSize * 3 / 2}};
  for (const Case& c : cases) {
    auto table = std::make_unique<Table>();
    // 77 marks an untouched table. Checking both the first and last entries catches a partial load
    // from either end.
    table->fill(77);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(c.length));
    EXPECT_FALSE(loadPicture(write("cut.bmp", cut).c_str(), *table)) << c.what;
    EXPECT_EQ((*table)[0], 77u) << c.what;
    EXPECT_EQ((*table)[TableSize * TableSize - 1], 77u) << c.what;
  }
  auto table = std::make_unique<Table>();
  EXPECT_FALSE(loadPicture((folder / "absent.bmp").string().c_str(), *table));
  EXPECT_FALSE(loadPicture(folder.string().c_str(), *table)) << "a folder is no picture";
}

TEST_F(CastavelPictureFile, ShowFallsBackToTheBlobWhenThePictureCannotBeRead) {
  auto state = std::make_unique<State>();
  const std::vector<uint8_t> bytes = fixtureBytes();
  // Three bytes are one pixel, the smallest whole-pixel loss.
  const std::string shortFile = write("short.bmp", {bytes.begin(), bytes.end() - 3});
  for (const std::string& path : {shortFile, (folder / "absent.bmp").string()}) {
    initialiseState(*state, path.c_str());
    EXPECT_EQ(state->pictureTable, state->blobTable) << path;
  }
  // The same State is initialised again, so a readable picture must replace the blob left by the
  // failed loads.
  initialiseState(*state, write("happy2000.bmp", bytes).c_str());
  // (20 + 10 + 30) / 3 = 20, while the cone is 0 this far from its centre.
  EXPECT_EQ(state->pictureTable[static_cast<size_t>(10) * TableSize + 20], expectedGrey(20, 10));
}

TEST(CastavelPictureFiles, DamagedAndOddFilesAreRefusedWithinLimits) {
  testing_support::expectDamagedFilesRefused(testing_support::FileLayout::Bitmap, "happy2000.bmp",
                                             [](const std::string& path) {
                                               auto table = std::make_unique<Table>();
                                               return loadPicture(path.c_str(), *table);
                                             });
}

}  // namespace
}  // namespace castavel
