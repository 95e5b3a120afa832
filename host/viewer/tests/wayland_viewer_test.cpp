// kelvara as a Wayland client: the built program on a private headless sway, showing a music
// file, driven with keys sent through wtype. An Xvfb display stands for the XWayland server a
// desktop also offers: the window goes to the compositor itself unless SDL_VIDEODRIVER asks for
// X11.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/name_label.h"
#include "engine/clip_source.h"
#include "overlay_sink.h"
#include "sway_test_display.h"
#include "x_test_display.h"

using namespace std::chrono_literals;
using host_testing::ChildProcess;
using host_testing::OutputPicture;
using host_testing::ProgramResult;

namespace {

constexpr auto PictureLimit = 60s;  // generous for a sanitizer build on a busy machine
constexpr auto QuickExit = 15s;
const std::string Output = "HEADLESS-1";

// An empty picture counts as black too, since all_of holds for no pixels; showsPicture relies on
// that to turn down a failed grab. The whole 32-bit value is compared, top byte included.
bool isBlack(const OutputPicture& picture) {
  return std::all_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return p == 0; });
}

// The three servers and the picture of the bare desktop are shared by the suite, while each test
// gets its own home folder, environment and music file. Tests start the viewer with that
// environment, then poll the compositor's output through waitFor and judge the picture it returns.
class WaylandViewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new host_testing::XvfbServer();
    pulse_ = new host_testing::TestPulseServer(START_TEST_PULSE);
    sway_ = new host_testing::SwayServer(1280, 720);
  }
  static void TearDownTestSuite() {
    delete sway_;
    delete pulse_;
    delete xvfb_;
  }

  void SetUp() override {
    ASSERT_TRUE(xvfb_->running()) << "Xvfb did not start";
    ASSERT_TRUE(pulse_->running()) << "the test sound server did not start";
    ASSERT_TRUE(sway_->running()) << sway_->failure();
    environment_ = host_testing::programEnvironment(*pulse_, *xvfb_, home_.path());
    // Laid over the base environment, so where both set a variable, sway's value wins.
    for (const auto& [name, value] : sway_->environment()) environment_[name] = value;
    // Whole stacks: libraries built without frame pointers cut the fast ones short of SDL.
    environment_["LSAN_OPTIONS"] = "suppressions=" LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0";
    music_ = home_.path() + "/music.wav";
    std::string error;
    ASSERT_TRUE(engine::writeDemoMusicFile(music_, error)) << error;
    // Taken once, before any test has started a viewer, and kept for the later tests. It must show
    // the bare desktop, because showsPicture and the checks for an untouched output compare
    // against it pixel by pixel. If the grab fails it stays empty and the next test tries again.
    if (desktop_.pixels.empty()) desktop_ = sway_->grab(Output);
    ASSERT_FALSE(desktop_.pixels.empty()) << "grim took no picture";
  }

  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {KELVARA_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(command, environment_);
  }
  // Waits up to PictureLimit for the output to show what `wanted` looks for.
  OutputPicture waitFor(const std::function<bool(const OutputPicture&)>& wanted) {
    const auto until = std::chrono::steady_clock::now() + PictureLimit;
    OutputPicture picture;
    // Looks at least once, and returns the last picture even when time runs out, so callers have
    // to test the result again.
    do {
      picture = sway_->grab(Output);
      if (!picture.pixels.empty() && wanted(picture)) break;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return picture;
  }
  bool showsPicture(const OutputPicture& picture) const {
    // Black rules out a window that has not drawn yet; equality with the desktop rules out one
    // that is not on the screen yet.
    return !isBlack(picture) && picture.pixels != desktop_.pixels;
  }
  // True when every letter pixel of `name`'s label, as the viewer draws it full screen, is white.
  static bool showsName(const OutputPicture& picture, const std::string& name) {
    std::vector<uint32_t> expected(picture.pixels.size(), 0);
    platform::text::NameLabel(viewer::labelPixelHeight(picture.height))
        .draw(expected.data(), picture.width, picture.height, picture.width, name);
    int letters = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      // Only the label's pure white pixels are compared, so whatever the plug-in draws around the
      // letters does not matter.
      if (expected[i] != 0xFFFFFF) continue;
      ++letters;
      if (picture.pixels[i] != 0xFFFFFF) return false;
    }
    // Without a minimum, a label that drew nothing would match every picture.
    return letters > 20;
  }
  std::vector<std::string> pluginList() {
    const ProgramResult listed = host_testing::runProgram({KELVARA_PATH, "--list"}, environment_, 60s);
    EXPECT_EQ(listed.status, 0) << listed.output;
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    // A line such as "Grambel", a tab and more text gives "Grambel"; lines without a tab are
    // passed over.
    for (std::string line; std::getline(lines, line);)
      if (const size_t tab = line.find('\t'); tab != std::string::npos) names.push_back(line.substr(0, tab));
    return names;
  }

  static inline host_testing::XvfbServer* xvfb_ = nullptr;
  static inline host_testing::TestPulseServer* pulse_ = nullptr;
  static inline host_testing::SwayServer* sway_ = nullptr;
  static inline OutputPicture desktop_;
  host_testing::TempFolder home_;
  std::map<std::string, std::string> environment_;
  std::string music_;
};

TEST_F(WaylandViewer, FullScreenShowsTheMusicAKeySwitchesThePluginAndEscapeEnds) {
  const std::vector<std::string> plugins = pluginList();
  const auto grambel = std::find(plugins.begin(), plugins.end(), "Grambel");
  ASSERT_NE(grambel, plugins.end());
  // The keys wrap round: if Grambel is last in the list, Right leads to the first plug-in.
  const std::string next = grambel + 1 == plugins.end() ? plugins.front() : *(grambel + 1);

  // The lower-case name has to find the plug-in listed as "Grambel".
  auto viewer = start({"--plugin", "grambel", "--audio", music_, "--fullscreen"});
  const OutputPicture first = waitFor([&](const OutputPicture& p) { return showsPicture(p); });
  ASSERT_TRUE(showsPicture(first)) << "the window never reached the screen: " << viewer->wait(1ms).output;
  EXPECT_EQ(first.width, 1280);
  // The first picture may come before the name is drawn, hence the second, waiting look.
  EXPECT_TRUE(showsName(first, "Grambel") ||
              showsName(waitFor([](const OutputPicture& p) { return showsName(p, "Grambel"); }), "Grambel"))
      << "the whole output, with the name where the viewer puts it";
  const OutputPicture moved = waitFor([&](const OutputPicture& p) { return p.pixels != first.pixels; });
  EXPECT_TRUE(moved.pixels != first.pixels) << "the picture moves with the music";

  ASSERT_TRUE(sway_->pressKey("Right"));
  EXPECT_TRUE(showsName(waitFor([&](const OutputPicture& p) { return showsName(p, next); }), next))
      << "the overlay names " << next;

  ASSERT_TRUE(sway_->pressKey("Escape"));
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished) << "Esc ends the viewer";
  EXPECT_EQ(ended.status, 0) << ended.output;
  // One unbroken piece of text, so no other output may come between the two names.
  EXPECT_NE(ended.output.find("kelvara: Grambel\nkelvara: " + next + "\n"), std::string::npos)
      << ended.output;
  // The compositor may need a moment to repaint after the process has ended, so this polls too.
  EXPECT_TRUE(waitFor([&](const OutputPicture& p) { return p.pixels == desktop_.pixels; }).pixels ==
              desktop_.pixels)
      << "the desktop is back";
}

TEST_F(WaylandViewer, SdlVideoDriverX11TakesTheWindowToXWayland) {
  // Has to be set before start, which hands the environment to the viewer.
  environment_["SDL_VIDEODRIVER"] = "x11";
  host_testing::XDisplayView view(xvfb_->display());
  ASSERT_TRUE(view.open());
  auto viewer = start({"--plugin", "grambel", "--audio", music_});
  const auto window = view.waitForWindow("Kelvara", PictureLimit);
  ASSERT_TRUE(window) << "no window on the X display: " << viewer->wait(1ms).output;
  // A single look is enough once the window is known to be on the X display. It needs an output
  // free of earlier windows, which the full-screen test ensures by waiting for the desktop to
  // return.
  EXPECT_TRUE(sway_->grab(Output).pixels == desktop_.pixels) << "nothing on the compositor's own output";
  // Keys from pressKey go to the compositor, which does not hold this window, so the viewer is
  // ended by a close request and must still exit with 0.
  view.requestClose(*window);
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
}

}  // namespace
