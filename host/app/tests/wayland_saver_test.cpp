// The saver as a Wayland client: the built program on a private headless sway with two outputs,
// capturing music that plays into a private sound server. An Xvfb display stands for the
// XWayland server a desktop also offers (DISPLAY is set as well): the saver must still go to the
// compositor itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/clip_source.h"
#include "program_fixture.h"
#include "sway_test_display.h"

namespace fs = std::filesystem;

namespace {

using namespace program_testing;
using host_testing::OutputPicture;

constexpr auto PictureLimit = 60s;

bool isBlack(const OutputPicture& picture) {
  return !picture.pixels.empty() &&
         std::all_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return p == 0; });
}
// Light in the red or green channel: Grambel moves off blue only on loud bass.
bool hasRedOrGreen(const OutputPicture& picture) {
  return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                     [](uint32_t p) { return (p & 0xFFFF00) != 0; });
}

class WaylandSaver : public Program {
 protected:
  static void SetUpTestSuite() {
    Program::SetUpTestSuite();
    sway_ = new host_testing::SwayServer(1280, 720);
    if (sway_->running()) second_ = sway_->addOutput(1024, 768).value_or("");
  }
  static void TearDownTestSuite() {
    delete sway_;
    Program::TearDownTestSuite();
  }

  void SetUp() override {
    Program::SetUp();
    ASSERT_TRUE(sway_->running()) << sway_->failure();
    ASSERT_FALSE(second_.empty()) << "sway made no second output";
    for (const auto& [name, value] : sway_->environment()) environment_[name] = value;
    // Whole stacks: libraries built without frame pointers cut the fast ones short of SDL.
    environment_["LSAN_OPTIONS"] = "suppressions=" LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0";
    music_ = home_.path() + "/music.wav";
    std::string error;
    ASSERT_TRUE(engine::writeDemoMusicFile(music_, error)) << error;
    fs::create_directories(fs::path(settingsFile()).parent_path());
    // The pointer to a known place on the first output, away from its edges.
    ASSERT_TRUE(sway_->movePointer(-100000, -100000));
    ASSERT_TRUE(sway_->movePointer(300, 200));
  }

  void writeSettings(const std::string& lines) { std::ofstream(settingsFile()) << "[Settings]\n" << lines; }
  std::unique_ptr<ChildProcess> playMusic() {
    return std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/paplay", music_}, environment_);
  }
  // Waits until the output shows a picture: not black and not sway's empty desktop.
  OutputPicture waitForPicture(const std::string& output) {
    const auto until = std::chrono::steady_clock::now() + PictureLimit;
    OutputPicture picture;
    do {
      picture = sway_->grab(output);
      if (!picture.pixels.empty() && !isBlack(picture) && picture.pixels != desktop(output).pixels) break;
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < until);
    return picture;
  }
  // Waits until the output shows something other than `before`.
  OutputPicture waitForChange(const std::string& output, const OutputPicture& before) {
    const auto until = std::chrono::steady_clock::now() + PictureLimit;
    OutputPicture picture;
    do {
      picture = sway_->grab(output);
      if (!picture.pixels.empty() && picture.pixels != before.pixels) break;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return picture;
  }
  bool waitForBlack(const std::string& output) { return waitFor(output, isBlack); }
  bool waitForDesktop(const std::string& output) {
    return waitFor(output, [&](const OutputPicture& picture) {
      return picture.pixels == desktop(output).pixels;
    });
  }
  bool waitFor(const std::string& output, const std::function<bool(const OutputPicture&)>& wanted) {
    const auto until = std::chrono::steady_clock::now() + PictureLimit;
    do {
      if (wanted(sway_->grab(output))) return true;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  // What the output shows with no window on it, taken once per output.
  const OutputPicture& desktop(const std::string& output) {
    auto& picture = desktops_[output];
    if (picture.pixels.empty()) picture = sway_->grab(output);
    return picture;
  }

  static inline host_testing::SwayServer* sway_ = nullptr;
  static inline std::string second_;
  static inline std::map<std::string, OutputPicture> desktops_;
  const std::string first_ = "HEADLESS-1";
  std::string music_;
};

TEST_F(WaylandSaver, CoversTheChosenOutputWithTheMusicTheOtherBlackAndEndsOnAKey) {
  ASSERT_FALSE(isBlack(desktop(first_))) << "sway's empty desktop is not black";
  ASSERT_FALSE(isBlack(desktop(second_)));
  writeSettings("ActivePlugin=Grambel\nDisplay number=1\nBlank other displays=1\n");
  auto music = playMusic();
  auto saver = start({"/s"});
  const OutputPicture first = waitForPicture(second_);
  ASSERT_FALSE(first.pixels.empty()) << "grim took no picture";
  ASSERT_FALSE(isBlack(first)) << saver->wait(1ms).output;
  ASSERT_TRUE(first.pixels != desktop(second_).pixels) << "the saver never reached the screen: "
                                                   << saver->wait(1ms).output;
  EXPECT_EQ(first.width, 1024) << "the whole output";
  EXPECT_EQ(first.height, 768);
  const OutputPicture second = waitForChange(second_, first);
  EXPECT_TRUE(second.pixels != first.pixels) << "the picture moves";
  bool followed = hasRedOrGreen(first) || hasRedOrGreen(second);
  for (int i = 0; i < 40 && !followed; ++i) {
    std::this_thread::sleep_for(250ms);
    followed = hasRedOrGreen(sway_->grab(second_));
  }
  EXPECT_TRUE(followed) << "the picture follows the captured music";
  // sway draws the pointer into the output it rests on, the first: all black means covered,
  // with the pointer hidden.
  EXPECT_TRUE(waitForBlack(first_)) << "the other output is covered black, the pointer hidden";

  ASSERT_TRUE(sway_->pressKey("space"));
  const ProgramResult ended = saver->wait(QuickExit);
  ASSERT_TRUE(ended.finished) << "a key ends the saver";
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_TRUE(waitForDesktop(first_)) << "the desktop is back";
}

TEST_F(WaylandSaver, EndsOnlyWhenThePointerMovesBeyondFivePixels) {
  // The saver on the output under the pointer: the pointer's first position is reported there.
  writeSettings("ActivePlugin=Grambel\nDisplay number=0\nBlank other displays=1\n");
  auto music = playMusic();
  auto saver = start({"/s"});
  const OutputPicture shown = waitForPicture(first_);
  ASSERT_FALSE(isBlack(shown)) << saver->wait(1ms).output;
  ASSERT_TRUE(shown.pixels != desktop(first_).pixels) << saver->wait(1ms).output;
  EXPECT_TRUE(waitForBlack(second_)) << "the other output is covered black";

  ASSERT_TRUE(sway_->movePointer(5, 5));
  // Two new frames drawn after the move: the saver has looked at its input meanwhile.
  waitForChange(first_, waitForChange(first_, shown));
  EXPECT_TRUE(saver->running()) << "5 pixels in x and in y keep the saver: " << saver->wait(1ms).output;
  ASSERT_TRUE(sway_->movePointer(1, 0));
  const ProgramResult ended = saver->wait(QuickExit);
  ASSERT_TRUE(ended.finished) << "6 pixels end the saver";
  EXPECT_EQ(ended.status, 0) << ended.output;
}

}  // namespace
