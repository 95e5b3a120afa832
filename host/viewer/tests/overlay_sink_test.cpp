// The overlay goes into the presented frame only: the plug-in's own picture, kept between
// frames, never holds the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/bass_sfx.h"
#include "overlay_sink.h"
#include "plugin_process.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the window and keeps the last presented frame for inspection; shown counts the
// frames that came through the copying path.
class FrameStore : public engine::PixelSink {
 public:
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    *pitch = width;
    // The filler is neither black nor white, so a pixel that nobody painted fails the checks for
    // 0.
    frame.assign(static_cast<size_t>(width) * height, 0xDEADBEEF);
    return frame.data();
  }
  void endFrame() override { ++shown; }
  std::vector<uint32_t> frame;
  int shown = 0;
};

// The top byte is masked off because only the colour counts; blended grey edges of letters are not
// counted.
int whitePixels(const std::vector<uint32_t>& frame) {
  return static_cast<int>(std::count_if(frame.begin(), frame.end(),
                                       [](uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }));
}

TEST(OverlaySink, TextIsDrawnIntoThePresentedFrameNotIntoThePluginsPicture) {
  const fs::path home = fs::temp_directory_path() / ("kelvara-overlay-" + std::to_string(getpid()));
  // Set before the plug-in is created, so that configuration looked up through this variable lands
  // in the test's own folder.
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  const fs::path folder = fs::current_path();
  FrameStore window;
  viewer::OverlaySink overlay(window);
  // The recording plug-in counts frames in pixel (0,0) and sets pixel (1,0) white once.
  const std::string plugin = std::string(TEST_PLUGIN_DIR) + "/recording_v1/recording_v1.svp";
  const HSFX handle = BASS_SFX_PluginCreateW(plugin.c_str(), &overlay, 320, 180, 0);
  ASSERT_NE(handle, 0u) << engine::lastError();

  overlay.show(viewer::OverlaySink::PluginName, {"Recording Plugin"}, 2000);
  overlay.setTime(0);
  BASS_SFX_PluginRender(handle, 0, nullptr);
  const int withName = whitePixels(window.frame);
  EXPECT_GT(withName, 50) << "the name's letters are white";

  overlay.setTime(1999);
  BASS_SFX_PluginRender(handle, 0, nullptr);
  EXPECT_EQ(whitePixels(window.frame), withName) << "still shown just before its time is up";

  // The end time itself is already too late: setTime drops a text once now >= until, so 1999 still
  // shows it and 2000 does not.
  overlay.setTime(2000);
  BASS_SFX_PluginRender(handle, 0, nullptr);
  EXPECT_EQ(whitePixels(window.frame), 1) << "only the plug-in's own white pixel is left";
  // Three renders so far, two of them with text over the picture, and the plug-in's counter reads
  // 3.
  EXPECT_EQ(window.frame[0], 3u) << "the plug-in's picture went on unchanged";
  // Pixels 0 and 1 are the plug-in's counter and its white mark; all the others must be 0.
  EXPECT_EQ(std::count(window.frame.begin() + 2, window.frame.end(), 0u),
            static_cast<long>(window.frame.size() - 2))
      << "no trace of the text in the picture the plug-in keeps";

  // Help lines stack above the name; without a plug-in the frame is black with the text.
  overlay.show(viewer::OverlaySink::Help, {"one", "two"}, -1);
  overlay.show(viewer::OverlaySink::PluginName, {"Recording Plugin"}, 99999);
  overlay.presentBlack(320, 180);
  EXPECT_GT(whitePixels(window.frame), withName);
  EXPECT_EQ(window.frame[0], 0u);
  overlay.hide(viewer::OverlaySink::Help);
  overlay.hide(viewer::OverlaySink::PluginName);
  overlay.presentBlack(320, 180);
  EXPECT_EQ(whitePixels(window.frame), 0);
  // Three plug-in renders and two black frames.
  EXPECT_EQ(window.shown, 5);

  // The plug-in was given the overlay's address, so it is freed while the overlay still exists.
  BASS_SFX_PluginFree(handle);
  fs::current_path(folder);
  fs::remove_all(home);
}

// A window that takes pictures straight from shared memory, as the X11 window does, unless told
// to refuse them.
class SharedMemoryWindow : public FrameStore {
 public:
  bool showShared(const engine::SharedPicture& picture) override {
    if (refuse) return false;
    frame.clear();
    // Rows are copied one at a time because pitch may exceed width; the stored frame has no gaps,
    // so its size is width x height.
    for (int y = 0; y < picture.height; ++y)
      frame.insert(frame.end(), picture.pixels + static_cast<size_t>(y) * picture.pitch,
                   picture.pixels + static_cast<size_t>(y) * picture.pitch + picture.width);
    ++sharedShown;
    return true;
  }
  bool refuse = false;
  int sharedShown = 0;
};

// Runs one plug-in process through four frames and tells by the two counters of the window which
// path each frame took: sharedShown for shared memory, shown for a copy. Text or a refusing window
// must each force the copy, and the frame after the text must go straight again.
TEST(OverlaySink, APictureInSharedMemoryGoesStraightToTheWindowWhileNoTextIsShown) {
  const fs::path home =
      fs::temp_directory_path() / ("kelvara-overlay-shared-" + std::to_string(getpid()));
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  const std::string file = std::string(TEST_PLUGIN_DIR) + "/recording_v1/recording_v1.svp";
  std::string error;
  auto plugin = isolation::PluginProcess::start(file, 320, 180, error);
  ASSERT_TRUE(plugin) << error;
  SharedMemoryWindow window;
  viewer::OverlaySink overlay(window);
  struct Frame {
    const char* what;
    bool name, windowRefuses;
    bool straight;  // shown from shared memory rather than copied
    // The exact count for frames without text, but a lower bound to be exceeded for the frame with
    // the name.
    int whitePixels;
  };
  // The recording plug-in counts frames in pixel (0,0) and sets pixel (1,0) white once.
  const Frame frames[] = {
      {"no text", false, false, true, 1},
      {"the name", true, false, false, 50},
      {"no text after the name", false, false, true, 1},
      {"a window that cannot", false, true, false, 1},
  };
  // Carried across all cases: the plug-in's counter must rise by one per frame whichever path the
  // frame takes.
  uint32_t count = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    if (f.name) overlay.show(viewer::OverlaySink::PluginName, {"Recording Plugin"}, -1);
    else overlay.hide(viewer::OverlaySink::PluginName);
    window.refuse = f.windowRefuses;
    const int sharedBefore = window.sharedShown, copiesBefore = window.shown;
    plugin->requestFrame(0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends when a frame has been collected, when the plug-in process has ended or after 30
    // seconds; the checks below tell these apart.
    while (!plugin->collectFrame(&overlay, 100) && plugin->running() &&
           std::chrono::steady_clock::now() < until) {
    }
    ASSERT_TRUE(plugin->running()) << plugin->dropReason();
    EXPECT_EQ(window.sharedShown - sharedBefore, f.straight ? 1 : 0);
    EXPECT_EQ(window.shown - copiesBefore, f.straight ? 0 : 1);
    ASSERT_EQ(window.frame.size(), 320u * 180u);
    EXPECT_EQ(window.frame[0], ++count) << "the plug-in's picture went on";
    if (f.name) {
      EXPECT_GT(whitePixels(window.frame), f.whitePixels);
    } else {
      EXPECT_EQ(whitePixels(window.frame), f.whitePixels) << "no trace of the text";
    }
  }
  // Two frames went straight and two were copied; the overlay counts both kinds.
  EXPECT_EQ(overlay.framesPresented(), 4);
  plugin.reset();
  fs::remove_all(home);
}

TEST(OverlaySink, LabelsFitTinyAndHugeWindows) {
  // A height of 1 divides to 0 and is raised to 12, 720 gives 24 unchanged, and 4320 gives 144,
  // which is cut to 48.
  EXPECT_EQ(viewer::labelPixelHeight(1), 12);
  EXPECT_EQ(viewer::labelPixelHeight(720), 24);
  EXPECT_EQ(viewer::labelPixelHeight(4320), 48);
  // A 1 x 1 frame takes no text and does not fail.
  FrameStore window;
  viewer::OverlaySink overlay(window);
  overlay.show(viewer::OverlaySink::PluginName, {"Recording Plugin"}, -1);
  overlay.presentBlack(1, 1);
  ASSERT_EQ(window.frame.size(), 1u);
  // beginFrame filled the pixel with another value, so 0 shows that the black was painted and no
  // text landed on it.
  EXPECT_EQ(window.frame[0], 0u);
}

}  // namespace
