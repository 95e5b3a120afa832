/*
 * Tests the built plug-in through its descriptor: settings files go into a temporary folder, the
 * library loads them, and rendered pictures are compared with expected pixels. The main yardstick
 * is a slow model of the whole pattern that must agree bit for bit. Both the plug-in and the model
 * carry twist state from frame to frame, so a test has to give them the same frames in the same
 * order, starting from a freshly loaded library and a new model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "plugin_harness.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;

class TemporaryFolder {
 public:
  TemporaryFolder() {
    // mkdtemp writes the unique suffix into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quenby_test_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name, const std::string& content) const {
    const std::string path = path_ + "/" + name;
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // the path is returned. An existing file of that name is replaced.
    std::ofstream(path) << content;
    return path;
  }
  std::string path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Values are passed as text so that tests can also write malformed or overflowing numbers.
std::string settingsText(const std::string& arms, const std::string& zoom, const std::string& mode,
                         const std::string& fps) {
  return "[Quenby Plugin]\narms=" + arms + "\nzoom=" + zoom + "\nmode=" + mode + "\nfps=" + fps +
         "\n";
}

// The pattern worked out pixel by pixel, straight from the description of the plug-in, with the
// runtime's sin: the yardstick for the plug-in's quicker paths.
class ReferenceQuenby {
 public:
  // Half the arms are enough because render takes the magnitude of the sine: with 5 arms a full
  // turn adds 5 pi, which only changes the sign.
  ReferenceQuenby(int arms, int mode) : halfArms_(arms * 0.5f), mode_(mode) {}

  // Blends one frame into the picture in place, stored without padding between rows. Call it once
  // per plug-in frame, since it also advances the twist state.
  void render(std::vector<uint32_t>& picture, int width, int height, float zoom,
              const FrameData& frame) {
    float band[3];
    // Neighbouring bands share 64 bins. The largest sum is 128 x 2 x 255 = 65280, so a band always
    // stays below 1.
    const int bounds[3][2] = {{0, 128}, {64, 192}, {128, 256}};
    for (int b = 0; b < 3; ++b) {
      int sum = 0;
      for (int bin = bounds[b][0]; bin < bounds[b][1]; ++bin)
        sum += frame.spectrum[0][bin] + frame.spectrum[1][bin];
      band[b] = sum / 65536.0f;
    }
    float level[3] = {band[0], 2 * band[1], 4 * band[2]};
    // Taking off the smallest level leaves at least one channel at zero, and three equal levels
    // become black. Mode 1 skips this.
    if (mode_ != 1) {
      const float m = std::min(level[0], std::min(level[1], level[2]));
      for (float& l : level) l -= m;
    }
    const float top = std::max(level[0], std::max(level[1], level[2]));
    // The test for zero avoids 0 / 0 in silence. Otherwise the strongest channel becomes 2, or 0.5
    // in mode 1, so k = 127 gives 254 or 63.
    for (float& l : level) l = top == 0 ? 0 : l / top * (mode_ == 1 ? 0.5f : 2.0f);
    uint8_t palette[256][4];
    for (int i = 0; i < 256; ++i) {
      // k falls from 127 at entry 0 to 0 at entry 127, then rises from 1 at entry 128 to 128 at
      // entry 255.
      const int k = i < 128 ? 127 - i : i - 127;
      const float* order[3] = {&level[0], &level[1], &level[2]};
      // The upper half rotates the channels: red takes the high band, green the low one and blue
      // the middle one.
      if (i >= 128) order[0] = &level[2], order[1] = &level[0], order[2] = &level[1];
      for (int c = 0; c < 3; ++c) palette[i][c] = static_cast<uint8_t>(static_cast<int>(k * *order[c]) & 0xFF);
      palette[i][3] = static_cast<uint8_t>((k / 11.0f) * (k / 11.0f));
    }

    // With band[2] below 1, e stays above 1, so the division by e further down can't hit zero.
    const float d = 16 * band[1], f = 12 * band[1], e = 8 - 7 * band[2], bass = 0.3f * band[0];
    // The twist reverses when the bass more than doubles. previousBass_ starts at 0, so the first
    // frame with any bass reverses it too.
    if (previousBass_ < bass && bass - previousBass_ > previousBass_) sign_ = -sign_;
    previousBass_ = bass;
    const float b = sign_ * bass, a = halfArms_;

    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const int dx = column - width / 2, dy = row - height / 2;
        const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy)) * zoom;
        // The column offset comes first, so angle 0 points straight down and the jump from pi to
        // -pi lies straight above the centre.
        const float angle = std::atan2(static_cast<float>(dx), static_cast<float>(dy));
        // These terms are rounded to float before they enter the double sum. Keeping them in
        // double could move a pixel to the neighbouring index and break the exact comparison.
        const float inner = f + r / e, armsTerm = a * angle, twistTerm = b * r;
        const double v = std::sin(d * std::sin(static_cast<double>(inner)) + armsTerm + twistTerm);
        // A checkerboard dither: 2.4 becomes 2.65 and rounds to 3 on one pixel, but 2.15 and 2 on
        // the next. The magnitude never exceeds 254.25, so entry 255 is not reached.
        const float sum = static_cast<float>(v * 254 + ((row % 2 == column % 2) ? 0.25 : -0.25));
        const int index = std::abs(static_cast<int>(std::nearbyint(sum)));
        uint32_t& pixel = picture[static_cast<size_t>(row) * width + column];
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
          const int shift = 16 - 8 * c;  // red, green, blue
          const int o = (pixel >> shift) & 0xFF, p = palette[index][c];
          int value;
          if (mode_ == 1) value = std::min(255, o + p);
          else if (mode_ == 2) value = (o + p) / 2;
          else if (mode_ == 3) value = p;
          else {
            // The result is truncated, not rounded: weight 133 gives w = 0.5195, so old 100 and
            // new 200 make 151.95, stored as 151.
            const float w = palette[index][3] / 256.0f;
            value = static_cast<int>((1 - w) * o + w * p);
          }
          out |= static_cast<uint32_t>(value) << shift;
        }
        pixel = out;
      }
    }
  }

 private:
  float halfArms_;
  int mode_;
  float sign_ = 1, previousBass_ = 0;
};

// Advances the caller's generator, so successive frames differ while a fixed seed repeats the
// whole sequence. Loudness must not exceed 255, the most a bin can hold.
FrameData musicFrame(std::mt19937& random, int loudness) {
  FrameData frame = testing_support::silentFrame(0);
  std::uniform_int_distribution<int> level(0, loudness);
  for (auto& channel : frame.spectrum)
    for (auto& bin : channel) bin = static_cast<uint8_t>(level(random));
  return frame;
}

// Each test loads the library itself; unloading it at the end of a test resets its statics.
class QuenbyPlugin : public ::testing::Test {
 protected:
  TemporaryFolder folder;
};

TEST_F(QuenbyPlugin, Descriptor) {
  PluginLibrary library(QUENBY_PATH);
  const PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Quenby v2.2");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireSpectrum | AllowEngineEffects));
  EXPECT_TRUE(plugin.initialise && plugin.render && plugin.saveSettings && plugin.loadSettings);
}

TEST_F(QuenbyPlugin, SettingsReadWithDefaultsAndLimitsAndWrittenBack) {
  struct Case {
    const char* what;
    std::string content;
    const char *zoom, *arms, *mode, *fps;
  };
  PluginLibrary library(QUENBY_PATH);
  PluginDescriptor& plugin = library.descriptor();
  // Only a missing key gets its default; unreadable text counts as 0. A mode outside 0 to 3
  // becomes 0, while arms and fps are kept as read, up to the largest 32-bit integer.
  const Case cases[] = {
      {"missing keys", "", "2", "3", "0", "0"},
      {"plain values", settingsText("5", "1.5", "3", "1"), "1.5", "5", "3", "1"},
      {"garbage", settingsText("x7", "junk", "abc", "?"), "0", "0", "0", "0"},
      {"leading numbers", settingsText("7arms", "2.5e1x", "2 modes", "-3"), "25", "7", "2", "-3"},
      {"mode above 3", settingsText("3", "2", "4", "0"), "2", "3", "0", "0"},
      {"mode below 0", settingsText("3", "2", "-1", "0"), "2", "3", "0", "0"},
      {"huge numbers", settingsText("99999999999", "1e400", "3", "99999999999"), "inf",
       "2147483647", "3", "2147483647"},
  };
  for (const Case& c : cases) {
    const std::string in = folder.file("in.ini", c.content);
    const std::string out = folder.path("out.ini");
    // Without this, a save that wrote nothing could pass on the file left by the previous case.
    std::remove(out.c_str());
    EXPECT_EQ(plugin.loadSettings(in.c_str()), 1);
    EXPECT_EQ(plugin.saveSettings(out.c_str()), 1);
    namespace profile = platform::profile;
    EXPECT_EQ(profile::readString(out, "Quenby Plugin", "zoom", "-"), c.zoom) << c.what;
    EXPECT_EQ(profile::readString(out, "Quenby Plugin", "arms", "-"), c.arms) << c.what;
    EXPECT_EQ(profile::readString(out, "Quenby Plugin", "mode", "-"), c.mode) << c.what;
    EXPECT_EQ(profile::readString(out, "Quenby Plugin", "fps", "-"), c.fps) << c.what;
  }
  // Written in this order.
  const std::string out = folder.path("out.ini");
  std::ifstream written(out);
  std::string line, keys;
  while (std::getline(written, line)) keys += line.substr(0, line.find('=')) + ";";
  // The section line has no equals sign, so find returns npos and substr keeps the whole line.
  EXPECT_EQ(keys, "[Quenby Plugin];zoom;arms;mode;fps;");
}

// Every mode, a picture wide enough for several row chunks and tall enough to be split over
// threads, three frames of changing music over a picture with content: exactly the reference.
TEST_F(QuenbyPlugin, PicturesMatchTheStraightforwardComputation) {
  const int width = 613, height = 214, pitch = 620;
  for (int mode = 0; mode <= 3; ++mode) {
    const std::string file = folder.file("modes.ini", settingsText("5", "1.75", std::to_string(mode), "0"));
    PluginLibrary library(QUENBY_PATH);  // twist state at its load values
    PluginDescriptor& quenby = library.descriptor();
    quenby.loadSettings(file.c_str());
    quenby.initialise();
    ReferenceQuenby reference(5, mode);

    std::mt19937 random(static_cast<unsigned>(mode) + 1);
    Picture picture(width, height, pitch);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture.set(x, y, random() & 0xFFFFFF);
    // The model starts from the same random content, because modes 0 to 2 mix the old picture into
    // the new one.
    std::vector<uint32_t> expected = picture.visible();
    // The jump from 60 to 255 more than doubles the bass and reverses the twist; the drop to 20
    // must leave it alone.
    const int loudness[] = {60, 255, 20};
    for (int frame = 0; frame < 3; ++frame) {
      FrameData data = musicFrame(random, loudness[frame]);
      ASSERT_EQ(picture.render(quenby, data), 1);
      reference.render(expected, width, height, 1.75f, data);
      const std::vector<uint32_t> actual = picture.visible();
      int differing = 0;
      for (size_t i = 0; i < actual.size(); ++i) differing += actual[i] != expected[i];
      EXPECT_EQ(differing, 0) << "mode " << mode << " frame " << frame;
    }
    EXPECT_TRUE(picture.outsideUntouched()) << "mode " << mode;
  }
}

TEST_F(QuenbyPlugin, SilenceMakesThePaletteBlack) {
  PluginLibrary library(QUENBY_PATH);
  PluginDescriptor& plugin = library.descriptor();
  struct Case {
    int mode;
    uint32_t after;  // every pixel of a 0x808080 picture after one silent frame
  };
  // Mode 0 is left out because its weights don't depend on the bands: even a black palette darkens
  // pixels by differing amounts.
  const Case cases[] = {{1, 0x808080}, {2, 0x404040}, {3, 0x000000}};
  for (const Case& c : cases) {
    const std::string file = folder.file("silent.ini", settingsText("3", "2", std::to_string(c.mode), "0"));
    plugin.loadSettings(file.c_str());
    Picture picture(9, 7, 10, 0x808080);
    FrameData silence = testing_support::silentFrame();
    picture.render(plugin, silence);
    for (const uint32_t pixel : picture.visible()) ASSERT_EQ(pixel, c.after) << "mode " << c.mode;
  }
}

TEST_F(QuenbyPlugin, NewZoomWaitsForANewPictureSize) {
  PluginLibrary library(QUENBY_PATH);
  PluginDescriptor& plugin = library.descriptor();
  const std::string near = folder.file("near.ini", settingsText("3", "1", "3", "0"));
  const std::string far = folder.file("far.ini", settingsText("3", "6", "3", "0"));
  std::mt19937 random(5);
  const FrameData music = musicFrame(random, 200);
  // Shared by all three renders, like the library, so both sides keep the same twist state. Mode 3
  // replaces every pixel, so each render can start with a new picture.
  ReferenceQuenby reference(3, 3);

  const auto renderBoth = [&](int width, int height, float referenceZoom, const char* what) {
    Picture picture(width, height);
    std::vector<uint32_t> expected = picture.visible();
    FrameData data = music;
    picture.render(plugin, data);
    reference.render(expected, width, height, referenceZoom, data);
    EXPECT_EQ(picture.visible(), expected) << what;
  };
  plugin.loadSettings(near.c_str());
  renderBoth(64, 48, 1, "first table, zoom 1");
  plugin.loadSettings(far.c_str());
  renderBoth(64, 48, 1, "same size keeps the zoom-1 table");
  renderBoth(64, 49, 6, "new size, new zoom");
}

TEST_F(QuenbyPlugin, CounterShowsZeroBeforeTheFirstSecond) {
  PluginLibrary library(QUENBY_PATH);
  PluginDescriptor& plugin = library.descriptor();
  const std::string file = folder.file("fps.ini", settingsText("3", "2", "3", "1"));
  plugin.loadSettings(file.c_str());
  ASSERT_EQ(plugin.initialise(), 1);
  Picture picture(50, 20, 53);
  FrameData silence = testing_support::silentFrame();
  picture.render(plugin, silence);
  const char* zero[8] = {".###..", "#...#.", "#..##.", "#.#.#.", "##..#.", "#...#.", ".###..", "......"};
  // The digit's left edge is 50 - 2 x 6 = 38 and its top row is 4.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(picture.at(38 + x, 4 + y), zero[y][x] == '#' ? 0xFFFFFFFFu : 0u) << x << "," << y;
  EXPECT_EQ(picture.at(37, 6), 0u);  // black silence, no second digit
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST_F(QuenbyPlugin, TinySizesAndWidePitchesStayInside) {
  PluginLibrary library(QUENBY_PATH);
  PluginDescriptor& plugin = library.descriptor();
  const std::string file = folder.file("tiny.ini", settingsText("3", "2", "0", "1"));
  plugin.loadSettings(file.c_str());
  plugin.initialise();
  struct Size {
    int width, height, pitch;
  };
  // One library goes through all the sizes, including empty ones, which must still return 1. The
  // counter is on, but its digits start at row 4 and column width - 12, so here they fall wholly
  // outside.
  const Size sizes[] = {{1, 1, 1},  {3, 2, 3},    {3, 2, 8},     {1, 5, 4},
                        {0, 5, 3},  {4, 0, 4},    {13, 1, 16},   {257, 3, 300}};
  std::mt19937 random(3);
  for (const Size& size : sizes) {
    Picture picture(size.width, size.height, size.pitch);
    FrameData data = musicFrame(random, 255);
    EXPECT_EQ(picture.render(plugin, data), 1);
    EXPECT_TRUE(picture.outsideUntouched()) << size.width << "x" << size.height << " pitch "
                                            << size.pitch;
  }
}

}  // namespace
