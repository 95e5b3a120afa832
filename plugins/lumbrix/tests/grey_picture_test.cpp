/*
 * Checks how bitmap files become grey pictures: one at a time through loadGreyPicture, as a masked
 * list through loadGreyPictures, and into the state through start. The tests write small files
 * into temporary folders, then compare sizes, grey values or the order of widths. A refused file
 * gives an empty optional from the single loader and is left out of a list. The start test also
 * changes the working folder of the whole process, so it has to put it back.
 */
#include <gtest/gtest.h>

#include "bitmap_fixture.h"
#include "damaged_files.h"
#include "state.h"

namespace lumbrix {
namespace {

using fixture::bitmapBytes;
using fixture::flatBitmap;
using fixture::TemporaryFolder;
using fixture::writeFile;

// 3 x 2: three bytes of padding after each row. File order is the bottom row first.
const std::vector<uint8_t> ThreeByTwo = {
    0, 0, 0, 255, 255, 255, 1, 2, 3,  // bottom row
    10, 20, 30, 255, 0, 0, 3, 3, 3,   // top row
};

TEST(LumbrixGreyPicture, GreyIsTheByteSumTimes256Over3WithTheTopRowFirst) {
  const TemporaryFolder folder("lumbrix-grey");
  const auto file = folder.path() / "lumbrix_particle.bmp";
  writeFile(file, bitmapBytes(3, 2, ThreeByTwo));
  const auto picture = loadGreyPicture(file);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 3);
  EXPECT_EQ(picture->height, 2);
  // 60 x 256 / 3 = 5120, 255 -> 21760, 9 -> 768; 0, 765 -> 65280, 6 -> 512.
  EXPECT_EQ(picture->grey, (std::vector<uint16_t>{5120, 21760, 768, 0, 65280, 512}));
}

TEST(LumbrixGreyPicture, OnlyTheSizesAndThePixelsAtByte54AreRead) {
  const TemporaryFolder folder("lumbrix-grey-fields");
  const auto file = folder.path() / "odd.bmp";
  std::vector<uint8_t> bytes = bitmapBytes(3, 2, ThreeByTwo);
  bytes[0] = 'X';   // not "BM"
  bytes[10] = 99;   // a pixel offset that is not 54
  bytes[28] = 8;    // a bit depth that is not 24
  // The full file is 78 bytes: 54 of header and two rows of 9 pixel bytes plus 3 of padding. The
  // 75 left still end on the last pixel byte, so the load must succeed; at 74 the next test
  // expects a refusal.
  bytes.resize(bytes.size() - 3);  // the last row's padding is skipped, never read
  writeFile(file, bytes);
  const auto picture = loadGreyPicture(file);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->grey, (std::vector<uint16_t>{5120, 21760, 768, 0, 65280, 512}));
}

TEST(LumbrixGreyPicture, FilesThatCannotBeReadWholeAreRefused) {
  const TemporaryFolder folder("lumbrix-grey-bad");
  const std::vector<uint8_t> good = bitmapBytes(3, 2, ThreeByTwo);
  // The length must not pass good.size(), which is 78. A cut at 24 ends inside the height, which
  // takes bytes 22 to 25.
  const auto cut = [&good](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + length); };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The negative height keeps both pixel rows, so its sign alone must cause the refusal. The two
  // oversized cases are bare headers, as bitmapBytes adds a row only while the given bytes hold a
  // whole one: 300000 bytes against 18.
  const Case cases[] = {
      {"empty", {}},
      {"ends inside the sizes", cut(24)},
      {"header only", cut(54)},
      {"last row one byte short", cut(good.size() - 4)},
      {"top-down (negative height)", bitmapBytes(3, -2, ThreeByTwo)},
      {"zero width", bitmapBytes(0, 2, {})},
      {"sizes far beyond the file", bitmapBytes(100000, 100000, ThreeByTwo)},
      {"sizes whose product passes 32 bits", bitmapBytes(0x7FFFFFFF, 0x7FFFFFFF, ThreeByTwo)},
  };
  for (const Case& c : cases) {
    const auto file = folder.path() / "bad.bmp";
    // One file serves all cases; writeFile truncates it, so a longer earlier case leaves no bytes
    // behind.
    writeFile(file, c.bytes);
    EXPECT_FALSE(loadGreyPicture(file)) << c.what;
  }
  EXPECT_FALSE(loadGreyPicture((folder.path() / "missing.bmp").string()));
  EXPECT_FALSE(loadGreyPicture(folder.path().string())) << "a folder";
}

TEST(LumbrixGreyPicture, ListsInNameOrderSkipBadFilesAndStopAtTheLimit) {
  const TemporaryFolder folder("lumbrix-grey-list");
  const auto& path = folder.path();
  // Each readable picture has its own width, so the widths alone tell which files loaded and in
  // what order.
  writeFile(path / "lumbrix_particle_b.bmp", flatBitmap(2, 1, 30));
  writeFile(path / "LUMBRIX_PARTICLE_A.BMP", flatBitmap(1, 1, 30));  // masks ignore case
  writeFile(path / "lumbrix_particle_c.bmp", {'n', 'o', 't'});
  writeFile(path / "lumbrix_particle_d.bmp", flatBitmap(4, 1, 30));
  writeFile(path / "lumbrix_picture_1.bmp", flatBitmap(5, 1, 30));
  // A folder whose name fits the mask must be passed over without using up a place in the limit.
  std::filesystem::create_directory(path / "lumbrix_particle_0.bmp");

  const auto widths = [](const std::vector<GreyPicture>& pictures) {
    std::vector<int32_t> result;
    for (const GreyPicture& picture : pictures) result.push_back(picture.width);
    return result;
  };
  EXPECT_EQ(widths(loadGreyPictures(path, "lumbrix_particle*.bmp", 200)), (std::vector<int32_t>{1, 2, 4}));
  // The limit counts pictures that loaded, not names tried.
  EXPECT_EQ(widths(loadGreyPictures(path, "lumbrix_particle*.bmp", 2)), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(widths(loadGreyPictures(path, "lumbrix_picture*.bmp", 100)), (std::vector<int32_t>{5}));
  EXPECT_TRUE(loadGreyPictures((path / "nowhere").string(), "*.bmp", 200).empty());
}

TEST(LumbrixGreyPicture, StartLoadsThePicturesOfTheCurrentFolder) {
  const TemporaryFolder folder("lumbrix-grey-start");
  writeFile(folder.path() / "lumbrix_particle1.bmp", flatBitmap(3, 3, 200));
  writeFile(folder.path() / "lumbrix_particle2.bmp", flatBitmap(5, 5, 100));
  writeFile(folder.path() / "lumbrix_picture1.bmp", flatBitmap(40, 30, 50));
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  auto state = std::make_unique<State>();
  start(*state);
  // Restored before the checks, so that a failed ASSERT cannot leave later tests in a folder about
  // to be removed.
  std::filesystem::current_path(before);
  EXPECT_EQ(state->sprites.size(), 2u);
  ASSERT_EQ(state->pictures.size(), 1u);
  EXPECT_EQ(state->pictures[0].width, 40);

  // A second start reloads instead of adding, and forgets patterns that pointed into the lists.
  const TemporaryFolder empty("lumbrix-grey-none");
  // The ring is filled first, so that finding it empty below proves that start cleared it.
  state->ring = Pattern{};
  std::filesystem::current_path(empty.path());
  start(*state);
  std::filesystem::current_path(before);
  EXPECT_TRUE(state->sprites.empty());
  EXPECT_FALSE(state->ring);
}

TEST(LumbrixGreyPicture, DamagedAndOddFilesAreSkippedWithinLimits) {
  testing_support::expectDamagedFilesRefused(testing_support::FileLayout::Bitmap, "lumbrix_picture_a.bmp",
                                             [](const std::string& path) { return loadGreyPicture(path).has_value(); });
}

// Every stamp adds width x height cells, many times a frame: a picture past the limit is refused
// rather than stamped at seconds a frame.
TEST(LumbrixGreyPicture, PicturesUpToTheLimitLoadOneSideMoreIsRefused) {
  TemporaryFolder folder("lumbrix-picture-limit");
  const auto file = [&](int32_t width, int32_t height) {
    const auto path = folder.path() / ("lumbrix_picture_" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
    writeFile(path, flatBitmap(width, height, 90));
    return path.string();
  };
  const auto loaded = loadGreyPicture(file(MaxPictureSide, MaxPictureSide));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->width, MaxPictureSide);
  EXPECT_EQ(loaded->grey.size(), size_t{MaxPictureSide} * MaxPictureSide);
  // Both files hold all their pixels, so missing data cannot explain the refusal. With the other
  // side at 1 the area stays small, so each side has to be checked by itself.
  EXPECT_FALSE(loadGreyPicture(file(MaxPictureSide + 1, 1)).has_value());
  EXPECT_FALSE(loadGreyPicture(file(1, MaxPictureSide + 1)).has_value());
}

}  // namespace
}  // namespace lumbrix
