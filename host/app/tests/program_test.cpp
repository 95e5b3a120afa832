// ssKelvara as a program: on a private Xvfb display with a private sound server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "program_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host_testing::ChildProcess;
using host_testing::ProgramResult;

namespace {

using namespace program_testing;

// The switch counts in either case and with or without the number after it. The settings file is
// looked for once, after the loop, so one look covers the three runs.
TEST_F(Program, PreviewEndsAtOnceWithStatusZero) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"/p", "1234"}, {"/P", "42"}, {"/p"}}) {
    const ProgramResult result = run(arguments, QuickExit);
    ASSERT_TRUE(result.finished) << arguments[0] << " still ran after " << result.elapsed.count()
                                 << " ms";
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
  }
  EXPECT_FALSE(fs::exists(settingsFile()));
}

// The preview does not need the sound: with a display but no sound server it still ends at once,
// silently, without a message box waiting for the user.
TEST_F(Program, PreviewEndsAtOnceWithoutASoundServer) {
  // Nothing in this test creates that socket, so a connection to the sound server cannot succeed.
  environment_["PULSE_SERVER"] = "unix:" + home_.path() + "/no-server";
  const ProgramResult result = run({"/p", "1234"}, QuickExit);
  // The text after the assertion is evaluated only on failure: a passing run never looks for the
  // message box.
  ASSERT_TRUE(result.finished) << "still ran after " << result.elapsed.count() << " ms; "
                               << (view_->waitForWindow("Error", 0ms) ? "a message box waits" : "");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "");
}

// The dialog opens with its caption and size; while it runs, any second instance ends at once,
// silently, with status 0; the close button ends it without writing the settings.
TEST_F(Program, SettingsDialogOpensAndHoldsTheInstanceLock) {
  auto dialog = start({"/c:1234"});
  const auto window = view_->waitForWindow("Kelvara Settings", WindowLimit);
  // The wait for the program's output runs only when no window came; a dialog that opened is left
  // alone.
  ASSERT_TRUE(window) << dialog->wait(1ms).output;
  const auto geometry = view_->geometry(*window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 528);
  EXPECT_EQ(geometry->height, 333);

  // The screenshot is kept as an artefact of the test run.
  const std::string artefacts = std::string(TEST_ARTEFACT_FOLDER);
  fs::create_directories(artefacts);
  const std::string shot = artefacts + "/settings-dialog.png";
  // A picture left by an earlier run would otherwise pass the size check below even if the grab
  // failed.
  fs::remove(shot);
  const ProgramResult grab =
      host_testing::runProgram({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab",
                                "-i", xvfb_->display(), "-frames:v", "1", shot},
                               {}, 60s);
  EXPECT_EQ(grab.status, 0) << grab.output;
  // The picture holds the whole display, not just the 528 x 333 dialog.
  EXPECT_EQ(host_testing::pngSize(shot), std::make_pair(1280, 1024));
  int width = 0, height = 0;
  const std::vector<uint32_t> screen = view_->grabScreen(width, height);
  // The loops below index by row, y * width + x: with a width of 1280, the pixel at x 5, y 2 is
  // number 2565. A short buffer must therefore stop the test here.
  ASSERT_EQ(screen.size(), size_t(width) * height);
  std::set<uint32_t> colours;
  // Only the dialog's own rectangle is counted, cut off at the right and bottom edges of the
  // screen, so that colours elsewhere cannot hide a blank dialog.
  for (int y = geometry->top; y < geometry->top + geometry->height && y < height; ++y)
    for (int x = geometry->left; x < geometry->left + geometry->width && x < width; ++x)
      colours.insert(screen[size_t(y) * width + x]);
  // An area of one plain colour gives 1; at least 9 are needed.
  EXPECT_GT(colours.size(), 8u) << "the dialog area looks blank";

  // Started alone, "/s" and the empty list would open a window and stay, as the tests below show;
  // here the running dialog is what makes them end.
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"/s"}, {"/c"}, {"/p", "1"}, {}}) {
    const ProgramResult second = run(arguments, QuickExit);
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, "") << "a second instance ends silently";
  }
  // Looked at after the four starts: none of them may have ended the first instance.
  EXPECT_TRUE(dialog->running());

  view_->requestClose(*window);
  const ProgramResult closed = dialog->wait(QuickExit);
  ASSERT_TRUE(closed.finished);
  EXPECT_EQ(closed.status, 0) << closed.output;
  EXPECT_FALSE(fs::exists(settingsFile())) << "closing without saving writes nothing";
}

// No switch at all and "-s" lead to the dialog too; only the slash form starts the saver. Each
// dialog must have ended before the next start, or the instance lock would end the new one without
// a window.
TEST_F(Program, OtherSwitchesOpenTheSettings) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"-s"}, {"/C"}}) {
    auto dialog = start(arguments);
    const auto window = view_->waitForWindow("Kelvara Settings", WindowLimit);
    ASSERT_TRUE(window) << (arguments.empty() ? "(none)" : arguments[0]);
    view_->requestClose(*window);
    const ProgramResult closed = dialog->wait(QuickExit);
    EXPECT_TRUE(closed.finished);
    EXPECT_EQ(closed.status, 0) << closed.output;
  }
}

// As with the dialogs, the first saver has to be gone before the second starts, because of the
// instance lock.
TEST_F(Program, SaverCoversTheMonitorAndEndsOnAKey) {
  for (const char* saverSwitch : {"/s", "/S"}) {
    auto saver = start({saverSwitch});
    const auto window = view_->waitForWindow("FormMain", WindowLimit);
    ASSERT_TRUE(window) << saver->wait(1ms).output;
    const auto geometry = view_->geometry(*window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->left, 0);
    EXPECT_EQ(geometry->top, 0);
    EXPECT_EQ(geometry->width, 1280);
    EXPECT_EQ(geometry->height, 1024);
    // The main window is already up at this point, so a single look without waiting is used.
    EXPECT_FALSE(view_->waitForWindow("FormBlank", 0ms)) << "one monitor: no cover";
    view_->pressKey(*window);
    const ProgramResult ended = saver->wait(QuickExit);
    ASSERT_TRUE(ended.finished) << saverSwitch;
    EXPECT_EQ(ended.status, 0) << ended.output;
  }
}

// Runs without the fixture and its servers. With both display variables empty there is no screen
// for a message box, so the message is looked for in the program's output.
TEST(ProgramWithoutSoundServer, ShowsTheRecordingMessageAndEnds) {
  host_testing::TempFolder home;
  const std::map<std::string, std::string> environment = {
      {"PULSE_SERVER", "unix:" + home.path() + "/no-server"},
      {"DISPLAY", ""},
      {"WAYLAND_DISPLAY", ""},
      {"XDG_RUNTIME_DIR", home.path()},
      {"XDG_CONFIG_HOME", home.path() + "/config"},
      {"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS}};
  // Saver and dialog both need the recording device, unlike the preview, which ends with status 0
  // without a sound server.
  for (const char* mode : {"/s", "/c"}) {
    const ProgramResult result =
        host_testing::runProgram({SSKELVARA_PATH, mode}, environment, QuickExit);
    ASSERT_TRUE(result.finished) << mode;
    EXPECT_EQ(result.status, 1) << mode;
    EXPECT_NE(result.output.find("Cannot start default recording device!"), std::string::npos)
        << mode << ": " << result.output;
  }
}

}  // namespace
