/*
 * Loads the built plug-in and drives it through its descriptor in the host's order: loadSettings,
 * initialise, then render for each frame. Settings and pictures reach it as files in a temporary
 * current folder, so the tests write them before those calls. The pictures it renders into have
 * guarded surroundings, which lets the tests check both which pixels were drawn and that nothing
 * outside was touched.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "picture_writer.h"
#include "plugin_harness.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;

// Runs a test inside a fresh folder, as the engine runs a plug-in inside its own.
class TharnPlugin : public ::testing::Test {
 protected:
  TharnPlugin() {
    // The library member is initialised before this body runs, so it is loaded while the starting
    // folder is still current and a relative path to it would still work.
    start_ = std::filesystem::current_path();
    char pattern[] = "/tmp/tharn_plugin_XXXXXX";
    folder_ = mkdtemp(pattern);
    std::filesystem::current_path(folder_);
  }
  ~TharnPlugin() override {
    std::filesystem::current_path(start_);
    std::filesystem::remove_all(folder_);
  }

  static std::string settings(const std::map<std::string, std::string>& keys) {
    std::ofstream out("settings.ini");
    out << "[Tharn v1.1]\n";
    for (const auto& [key, value] : keys) out << key << "=" << value << "\n";
    // The stream closes on return, so the text is on disk before the caller hands the name to
    // loadSettings.
    return "settings.ini";
  }
  // A 256 x 256 24-bit picture of one colour.
  static void writePicture(const std::string& name, uint32_t colour) {
    const std::vector<uint32_t> pixels(256 * 256, colour);
    std::string error;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(pictures::writeFile(name, pictures::encodeTga24(pixels.data(), 256, 256), error)) << error;
  }

  PluginLibrary library{THARN_PATH};
  // Refers to the descriptor obtained from library, so it has to be declared after it.
  PluginDescriptor& plugin = library.descriptor();

 private:
  std::filesystem::path start_;
  std::string folder_;
};

TEST_F(TharnPlugin, DescriptorAndSettingsRoundTrip) {
  EXPECT_EQ(plugin.version, 0u);
  EXPECT_STREQ(plugin.name, "Tharn v1.1");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum | AllowEngineEffects));
  // The key Other means nothing to the plug-in and must survive the save. The missing starshape
  // must be written out with its default.
  EXPECT_EQ(plugin.loadSettings(settings({{"radius2", "77"}, {"Other", "kept"}}).c_str()), 1);
  EXPECT_EQ(plugin.saveSettings("settings.ini"), 1);
  std::ifstream in("settings.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("radius2=77\n"), std::string::npos) << text;
  EXPECT_NE(text.find("starshape=100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Other=kept\n"), std::string::npos) << text;
}

// The grid tables grow with the picture: blocks past column 255 or row 191 (beyond 2047 x 1535)
// are drawn too. The last width mod 8 columns and height mod 8 rows never are.
TEST_F(TharnPlugin, EveryWholeBlockIsDrawnAtAnySize) {
  struct Case {
    int width, height, pitch;
  };
  // 2100 / 8 = 262 block columns and 1600 / 8 = 200 block rows pass the limits named above. 1030 x
  // 771 leaves 6 columns and 3 rows undrawn. 7 x 9 has no whole block across, so nothing is drawn,
  // yet render must still return 1.
  const Case cases[] = {{2100, 24, 2103}, {24, 1600, 24}, {1030, 771, 1031}, {7, 9, 7}};
  writePicture("tharn_a.tga", 0x806040);
  plugin.loadSettings(settings({}).c_str());
  plugin.initialise();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const uint32_t fill = 0xFF000000u;  // drawn pixels get a zero top byte
    Picture picture(c.width, c.height, c.pitch, fill);
    FrameData frame = testing_support::sineFrame(1000, 3, 90, 200);
    // One initialised plug-in takes the sizes in turn, so tables left over from a larger picture
    // must serve a smaller one too.
    ASSERT_EQ(picture.render(plugin, frame), 1);
    const int drawnWidth = c.width / 8 * 8, drawnHeight = c.height / 8 * 8;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool drawn = x < drawnWidth && y < drawnHeight;
        ASSERT_EQ(picture.at(x, y) >> 24, drawn ? 0u : 0xFFu) << x << "," << y;
      }
    }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST_F(TharnPlugin, WallsLightUpWithPicturesAndStayBlackWithout) {
  FrameData frame = testing_support::silentFrame();
  // Initialises anew on each call, so the second call finds the picture written in between. The
  // frame is captured by reference, so its clock runs on from the first call.
  const auto litPixels = [&] {
    plugin.loadSettings(settings({}).c_str());
    plugin.initialise();
    Picture picture(64, 48);
    int lit = 0;
    for (int i = 0; i < 10; ++i) {
      frame.milliseconds += 33;
      picture.render(plugin, frame);
    }
    // Only what the tenth frame leaves in the picture is counted; more than 768 of the 3072 pixels
    // must be lit.
    for (uint32_t pixel : picture.visible()) lit += pixel != 0;
    return lit;
  };
  EXPECT_EQ(litPixels(), 0);
  writePicture("tharn_b.tga", 0xFFFFFF);
  EXPECT_GT(litPixels(), 64 * 48 / 4) << "the far end of the tube glows";
}

TEST_F(TharnPlugin, GarbageSettingsKeepItRunning) {
  writePicture("tharn_a.tga", 0x306090);
  writePicture("tharn_b.tga", 0x906030);
  const std::map<std::string, std::string> cases[] = {
      {},  // loadSettings never called: every setting 0
      {{"raytrace_fov", "0"}, {"bass_falloff", "0"}, {"direction_change_time", "-1"}},
      {{"direction_change_time", "-2"}, {"morph_speed", "-2147483648"}, {"brightness_min", "-2147483648"},
       {"brightness_max", "2147483647"}, {"bass_cutoff", "300"}},
      {{"radius1", "2147483647"}, {"radius2", "-2147483648"}, {"starshape", "2147483647"},
       {"raytrace_fov", "-5"}, {"morph_speed", "99999999999"}},
  };
  bool first = true;
  for (const auto& keys : cases) {
    // Each case gets its own PluginLibrary, since the first depends on settings that no
    // loadSettings has filled in.
    PluginLibrary fresh(THARN_PATH);
    PluginDescriptor& p = fresh.descriptor();
    if (!first) p.loadSettings(settings(keys).c_str());
    first = false;
    p.initialise();
    // A pitch of 67 leaves three guarded pixels after each row of 64.
    Picture picture(64, 48, 67);
    // 80570 ms is time unit 2302, where direction_change_time -2 makes the jump divide by zero.
    for (uint32_t ms : {0u, 33u, 80570u, 4000000000u}) {
      // At 80570 ms the quotient is 2302 / (-2 + 1) = -2302, and adding 2302 gives the zero
      // divisor. 4000000000 lies above INT32_MAX, so times beyond the signed range are covered as
      // well.
      FrameData frame = testing_support::sineFrame(ms, 2, 100, 255);
      ASSERT_EQ(picture.render(p, frame), 1);
    }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

}  // namespace
