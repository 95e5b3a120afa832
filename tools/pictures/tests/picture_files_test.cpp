// kelvara-pictures from the outside: a second run writes the same bytes, the build rules know
// every file it writes, and each file is laid out the way the plug-in that reads it expects.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every regular file under `folder`, by path relative to it.
std::map<std::string, Bytes> readFolder(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readBytes(entry.path());
  return files;
}

// Runs kelvara-pictures with the given arguments (quoted by the caller); its exit status.
int runGenerator(const std::string& arguments) {
  const std::string command = std::string("'") + KELVARA_PICTURES + "' " + arguments + " >/dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string quote(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

uint32_t le16(const Bytes& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
uint32_t le32(const Bytes& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// A picture as the plug-ins read it: blue, green, red per pixel, row 0 at the top.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;
  const uint8_t* at(int x, int y) const { return &bgr[3 * (size_t(y) * width + x)]; }
};

// 24-bit bitmap rows as a bitmap reader takes them: width and height at 18 and 22, data at 54,
// bottom row first, rows padded to 4 bytes. The file must hold exactly that much data.
Rgb readBmp24(const std::string& name, const Bytes& file) {
  Rgb picture;
  EXPECT_GE(file.size(), 54u) << name;
  if (file.size() < 54) return picture;
  EXPECT_EQ(file[0], 'B') << name;
  EXPECT_EQ(file[1], 'M') << name;
  EXPECT_EQ(le32(file, 10), 54u) << name << ": pixel data offset";
  EXPECT_EQ(le16(file, 28), 24u) << name << ": bits per pixel";
  EXPECT_EQ(le32(file, 30), 0u) << name << ": compression";
  picture.width = int(le32(file, 18));
  picture.height = int(le32(file, 22));
  const size_t row = (3 * size_t(picture.width) + 3) / 4 * 4;
  EXPECT_EQ(file.size(), 54 + row * picture.height) << name << ": file size";
  if (file.size() != 54 + row * picture.height) return {};
  picture.bgr.resize(3 * size_t(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(&file[54 + row * (picture.height - 1 - y)], 3 * picture.width,
                &picture.bgr[3 * size_t(y) * picture.width]);
  return picture;
}

// How far a picture is from repeating: the mean difference across its wrap-around edges,
// against the mean difference between neighbouring columns and rows inside it.
void expectSeamless(const std::string& name, const Rgb& p) {
  double inside = 0, across = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int here = p.at(x, y)[c];
        const double right = std::abs(here - p.at((x + 1) % p.width, y)[c]);
        const double below = std::abs(here - p.at(x, (y + 1) % p.height)[c]);
        (x + 1 == p.width ? across : inside) += right;
        (y + 1 == p.height ? across : inside) += below;
      }
  const double insideMean = inside / (3.0 * (2 * p.width * p.height - p.width - p.height));
  const double acrossMean = across / (3.0 * (p.width + p.height));
  EXPECT_LE(acrossMean, 2 * insideMean + 2) << name << " shows a seam where it repeats";
}

// Brightest minus darkest channel value: a picture that is all one colour is a fault. Pictures
// stored dark on purpose use the lower part of the range only.
void expectNotFlat(const std::string& name, const Rgb& p, int minimumSpread = 128) {
  const auto [low, high] = std::minmax_element(p.bgr.begin(), p.bgr.end());
  EXPECT_GE(*high - *low, minimumSpread) << name << " is nearly flat";
}

class PictureFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new fs::path(fs::temp_directory_path() / ("kelvara-pictures-" + std::to_string(getpid())));
    fs::remove_all(*folder_);
    ASSERT_EQ(runGenerator("--out " + quote(*folder_ / "first")), 0);
    files_ = new std::map<std::string, Bytes>(readFolder(*folder_ / "first"));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
    delete files_;
  }

  // Files whose names start with `prefix` and end with `suffix`.
  static std::vector<std::string> named(const std::string& prefix, const std::string& suffix) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : *files_)
      if (name.rfind(prefix, 0) == 0 && name.size() >= prefix.size() + suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    return names;
  }
  static const Bytes& file(const std::string& name) { return files_->at(name); }

  static fs::path* folder_;
  static std::map<std::string, Bytes>* files_;
};
fs::path* PictureFiles::folder_ = nullptr;
std::map<std::string, Bytes>* PictureFiles::files_ = nullptr;

TEST_F(PictureFiles, SecondRunWritesTheSameBytes) {
  const fs::path second = *folder_ / "second";
  ASSERT_EQ(runGenerator("--out " + quote(second) + " --embed zandor --header " +
                         quote(second / "embed" / "zandor_pictures.h") + " --source " +
                         quote(second / "embed" / "zandor_pictures.cpp")),
            0);
  const fs::path third = *folder_ / "third";
  ASSERT_EQ(runGenerator("--embed zandor --header " + quote(third / "embed" / "zandor_pictures.h") +
                         " --source " + quote(third / "embed" / "zandor_pictures.cpp") + " --out " +
                         quote(third)),
            0);
  std::map<std::string, Bytes> secondFiles = readFolder(second);
  const std::map<std::string, Bytes> thirdFiles = readFolder(third);
  EXPECT_TRUE(secondFiles == thirdFiles) << "the embedded source or a picture differs between runs";
  for (const auto& [name, bytes] : *files_) {
    EXPECT_TRUE(secondFiles[name] == bytes) << name << " differs between runs";
    // The build's own copy, beside the plug-ins, is the same too.
    EXPECT_TRUE(readBytes(fs::path(PICTURE_FOLDER) / name) == bytes) << name << " in the build tree is stale";
  }
}

TEST_F(PictureFiles, BuildRulesKnowEveryFileWritten) {
  std::istringstream listed(PICTURE_NAMES);
  std::set<std::string> expected{std::istream_iterator<std::string>(listed), {}};
  std::set<std::string> written;
  for (const auto& [name, bytes] : *files_) written.insert(name);
  EXPECT_EQ(written, expected) << "KELVARA_PICTURE_FILES in tools/pictures/CMakeLists.txt is out of date";
}

TEST_F(PictureFiles, FerrantTextureIsASeamless256Square) {
  const Rgb texture = readBmp24("tex.bmp", file("tex.bmp"));
  ASSERT_EQ(texture.width, 256);
  ASSERT_EQ(texture.height, 256);
  expectSeamless("tex.bmp", texture);
  expectNotFlat("tex.bmp", texture);
}

TEST_F(PictureFiles, LumbrixSpritesAndPicturesAreGreyWithBlackBorders) {
  const std::vector<std::string> sprites = named("lumbrix_particle", ".bmp");
  const std::vector<std::string> pictures = named("lumbrix_picture", ".bmp");
  EXPECT_GE(sprites.size(), 6u);
  EXPECT_GE(pictures.size(), 3u);
  std::vector<std::string> all = sprites;
  all.insert(all.end(), pictures.begin(), pictures.end());
  for (const std::string& name : all) {
    const Rgb p = readBmp24(name, file(name));
    const bool sprite = name.find("particle") != std::string::npos;
    // Sprites stay small next to the 256 × 256 field; pictures fit in it.
    EXPECT_TRUE(p.width >= 8 && p.height >= 8 && p.width <= (sprite ? 64 : 256) &&
                p.height <= (sprite ? 64 : 256))
        << name << " is " << p.width << " x " << p.height;
    int brightest = 0, unevenPixels = 0, litBorderPixels = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* bgr = p.at(x, y);
        if (bgr[0] != bgr[1] || bgr[1] != bgr[2]) ++unevenPixels;
        brightest = std::max<int>(brightest, bgr[0]);
        if ((x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1) && bgr[0] != 0) ++litBorderPixels;
      }
    EXPECT_EQ(unevenPixels, 0) << name << " is not grey";
    EXPECT_EQ(litBorderPixels, 0) << name << " would stamp its square";
    EXPECT_GE(brightest, 200) << name;
  }
}

TEST_F(PictureFiles, CastavelEmblemIsGreyAndBlackOutsideItsDisc) {
  // Castavel reads 256 rows of 256 × 3 bytes from byte 54 and skips no padding.
  const Bytes& bytes = file("happy2000.bmp");
  ASSERT_EQ(bytes.size(), 54u + 256 * 256 * 3);
  const Rgb p = readBmp24("happy2000.bmp", bytes);
  ASSERT_EQ(p.width, 256);
  ASSERT_EQ(p.height, 256);
  int unevenPixels = 0, litOutside = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t* bgr = p.at(x, y);
      if (bgr[0] != bgr[1] || bgr[1] != bgr[2]) ++unevenPixels;
      if (std::hypot(x - 127.5, y - 127.5) > 127.5 && bgr[0] != 0) ++litOutside;
    }
  EXPECT_EQ(unevenPixels, 0);
  EXPECT_EQ(litOutside, 0) << "the emblem's square would show when it swells";
  expectNotFlat("happy2000.bmp", p);
}

// Gobbet turns every palette entry into hue, saturation and value on its colour wheel and back.
// An entry whose hue it cannot find becomes red, so each entry must come back as itself.
struct GobbetHue {
  int hue;
  double s, v;
};
GobbetHue gobbetToHue(int red, int green, int blue, const std::vector<std::array<int, 3>>& wheel) {
  const int m = std::max({red, green, blue});
  const double v = m / 255.0;
  if (v == 0) return {0, 0, 0};
  const double r = red / v, g = green / v, b = blue / v;
  const double s = 1 - std::min({r, g, b}) / 255;
  if (s == 0) return {0, 0, v};
  const std::array<int, 3> pure = {int(255 - (255 - r) / s + 0.5), int(255 - (255 - g) / s + 0.5),
                                   int(255 - (255 - b) / s + 0.5)};
  const auto found = std::find(wheel.begin(), wheel.end(), pure);
  return {found == wheel.end() ? 0 : int(found - wheel.begin()), s, v};
}

TEST_F(PictureFiles, GobbetPictureIsEightBitWithAPaletteItsHueWheelKeeps) {
  const Bytes& bytes = file("gobbet.bmp");
  // Gobbet reads the palette at byte 54 and then 65536 indices, bottom row first.
  ASSERT_EQ(bytes.size(), 54u + 1024 + 65536);
  EXPECT_EQ(le32(bytes, 10), 1078u);
  EXPECT_EQ(le32(bytes, 18), 256u);
  EXPECT_EQ(le32(bytes, 22), 256u);
  EXPECT_EQ(le16(bytes, 28), 8u);
  std::vector<std::array<int, 3>> wheel;
  for (int k = 0; k < 255; ++k) wheel.push_back({255, k, 0});
  for (int k = 0; k < 255; ++k) wheel.push_back({255 - k, 255, 0});
  for (int k = 0; k < 255; ++k) wheel.push_back({0, 255, k});
  for (int k = 0; k < 255; ++k) wheel.push_back({0, 255 - k, 255});
  for (int k = 0; k < 255; ++k) wheel.push_back({k, 0, 255});
  for (int k = 0; k < 255; ++k) wheel.push_back({255, 0, 255 - k});
  std::set<int> hues;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = &bytes[54 + 4 * i];
    EXPECT_EQ(entry[3], 0) << "palette entry " << i << ": reserved byte";
    const GobbetHue h = gobbetToHue(entry[2], entry[1], entry[0], wheel);
    hues.insert(h.hue);
    for (int c = 0; c < 3; ++c) {
      const int w = h.s == 0 ? 255 : wheel[h.hue][2 - c];  // blue, green, red
      const int back = int((255 - h.s * (255 - w)) * h.v);
      EXPECT_NEAR(back, entry[c], 1) << "palette entry " << i << ", byte " << c;
    }
  }
  EXPECT_GE(hues.size(), 40u) << "the picture's colours hardly differ in hue";
}

TEST_F(PictureFiles, TharnWallsAreSeamless256SquareTrueColourTga) {
  const std::vector<std::string> walls = named("tharn_", ".tga");
  EXPECT_GE(walls.size(), 6u);
  for (const std::string& name : walls) {
    const Bytes& bytes = file(name);
    // Tharn reads width, height and depth at 12, 14 and 16 and the pixels from byte 18, bottom
    // row first, and keeps only 256 × 256 pictures of 24 or 32 bits.
    ASSERT_EQ(bytes.size(), 18u + 256 * 256 * 3) << name;
    EXPECT_EQ(bytes[0], 0) << name << ": image identifier length";
    EXPECT_EQ(bytes[1], 0) << name << ": colour map type";
    EXPECT_EQ(bytes[2], 2) << name << ": image type";
    EXPECT_EQ(le16(bytes, 12), 256u) << name;
    EXPECT_EQ(le16(bytes, 14), 256u) << name;
    EXPECT_EQ(bytes[16], 24) << name;
    EXPECT_EQ(bytes[17] & 0x20, 0) << name << ": rows must be stored bottom first";
    Rgb p{256, 256, {}};
    p.bgr.resize(256 * 256 * 3);
    for (int i = 0; i < 256; ++i)
      std::copy_n(&bytes[18 + 768 * size_t(i)], 768, &p.bgr[768 * size_t(255 - i)]);
    expectSeamless(name, p);
    expectNotFlat(name, p, 24);
    // Tharn adds a third of each texel per frame while the engine's fade takes a sixteenth, so
    // walls settle near five times as bright: brighter texels wash the tube out to white.
    EXPECT_LE(*std::max_element(p.bgr.begin(), p.bgr.end()), 40) << name;
  }
}

}  // namespace
