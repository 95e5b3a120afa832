/*
 * Checks the picture loader by writing small synthetic files into a temporary folder and comparing
 * what comes back. A byte builder makes each file from a size, a depth and a colour function, so a
 * case can break one property at a time. The fixture makes the temporary folder the current one,
 * because the loader searches relative paths; that setting belongs to the whole process, so these
 * tests cannot share a process with concurrent code that relies on it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "damaged_files.h"
#include "state.h"

namespace tharn {
namespace {

// A picture file: 18-byte header with width, height and bits a pixel, then rows bottom first.
// Pixel (column c, stored row r) = colour(c, r) as the first bits / 8 of blue, green, red, 0xEE.
std::string pictureBytes(int width, int height, int bits, uint32_t (*colour)(int, int)) {
  std::string bytes(18, '\0');
  bytes[2] = 2;  // uncompressed truecolour
  // Low byte first: a width of 640 (0x280) is stored as 0x80, 0x02.
  bytes[12] = static_cast<char>(width & 0xFF), bytes[13] = static_cast<char>(width >> 8);
  bytes[14] = static_cast<char>(height & 0xFF), bytes[15] = static_cast<char>(height >> 8);
  bytes[16] = static_cast<char>(bits);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const uint32_t p = colour(c, r);
      const char pixel[4] = {static_cast<char>(p & 0xFF), static_cast<char>(p >> 8 & 0xFF),
                             static_cast<char>(p >> 16 & 0xFF), '\xEE'};
      // 24 bits drops the 0xEE byte and 32 keeps it; 8 and 16 bits keep only the first one or two
      // bytes.
      bytes.append(pixel, static_cast<size_t>(bits / 8));
    }
  }
  return bytes;
}

// Unique for each pixel of a 256 x 256 picture, so a swapped row, column or channel shows: column
// 7 of row 254 gives 0x5AFE07.
uint32_t byPosition(int c, int r) { return static_cast<uint32_t>(c) | static_cast<uint32_t>(r) << 8 | 0x5A0000u; }
uint32_t grey(int, int) { return 0x404040; }
uint32_t white(int, int) { return 0xFFFFFF; }

class TharnPictures : public ::testing::Test {
 protected:
  TharnPictures() {
    start_ = std::filesystem::current_path();
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/tharn_pictures_XXXXXX";
    folder_ = mkdtemp(pattern);
    std::filesystem::current_path(folder_);
  }
  ~TharnPictures() override {
    // Leave the folder before deleting it, or the next fixture would ask for a current folder that
    // no longer exists.
    std::filesystem::current_path(start_);
    std::filesystem::remove_all(folder_);
  }
  static void write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // test loads them.
    std::ofstream(name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path start_;
  std::string folder_;
};

TEST_F(TharnPictures, RowsAreFlippedAndTheFourthByteIgnored) {
  for (int bits : {24, 32}) {
    write("tharn_a.tga", pictureBytes(256, 256, bits, byPosition));
    const auto picture = loadPicture("tharn_a.tga");
    ASSERT_TRUE(picture) << bits;
    // Picture row y came from stored row 255 - y.
    for (int y : {0, 1, 128, 255})
      for (int x : {0, 7, 255}) EXPECT_EQ((*picture)[y * 256 + x], byPosition(x, 255 - y)) << bits << ": " << x << "," << y;
  }
}

TEST_F(TharnPictures, OtherSizesDepthsAndShortFilesAreSkipped) {
  std::string truncated = pictureBytes(256, 256, 24, grey);
  truncated.resize(truncated.size() - 1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"640 x 480", pictureBytes(640, 480, 24, grey)},
      {"8 bits a pixel", pictureBytes(256, 256, 8, grey)},
      {"16 bits a pixel", pictureBytes(256, 256, 16, grey)},
      {"256 x 128", pictureBytes(256, 128, 24, grey)},
      {"one byte short", truncated},
      {"header only", pictureBytes(256, 256, 24, grey).substr(0, 18)},
      {"shorter than a header", std::string("\x00\x00\x02", 3)},
  };
  for (const Case& c : cases) {
    write("tharn_bad.tga", c.bytes);
    EXPECT_FALSE(loadPicture("tharn_bad.tga")) << c.what;
  }
  EXPECT_FALSE(loadPicture("tharn_missing.tga"));
}

TEST_F(TharnPictures, VisFolderFirstThenTheCurrentOneUpToSixtyFour) {
  std::filesystem::create_directory("vis");
  // Written in reverse name order, so the order expected below cannot come from creation order.
  write("vis/tharn_2.tga", pictureBytes(256, 256, 24, white));
  write("vis/tharn_1.tga", pictureBytes(256, 256, 32, grey));
  write("vis/tharn_skip.tga", pictureBytes(640, 480, 24, grey));
  // A folder whose name matches the pattern must not count as a picture.
  std::filesystem::create_directory("vis/tharn_folder.tga");
  write("vis/other.tga", pictureBytes(256, 256, 24, grey));
  write("tharn_0.tga", pictureBytes(256, 256, 24, byPosition));
  auto pictures = loadPictures();
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0][0], 0x404040u);          // vis/tharn_1
  EXPECT_EQ(pictures[1][0], 0xFFFFFFu);          // vis/tharn_2
  EXPECT_EQ(pictures[2][0], byPosition(0, 255));  // tharn_0

  // With the three pictures above, 73 files are loadable, nine over the limit.
  for (int i = 0; i < 70; ++i) write("tharn_x" + std::to_string(100 + i) + ".tga", pictureBytes(256, 256, 24, white));
  pictures = loadPictures();
  EXPECT_EQ(pictures.size(), 64u);
}

TEST(TharnPictureFiles, DamagedAndOddFilesAreSkippedWithinLimits) {
  testing_support::expectDamagedFilesRefused(testing_support::FileLayout::Targa, "tharn_a.tga",
                                             [](const std::string& path) { return loadPicture(path).has_value(); });
}

}  // namespace
}  // namespace tharn
