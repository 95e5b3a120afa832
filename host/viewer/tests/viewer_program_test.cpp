// kelvara from end to end: the built program on a private 1920 x 1080 Xvfb display, showing what
// plays into a private sound server, driven with synthetic key events.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/name_label.h"
#include "engine/clip_source.h"
#include "overlay_sink.h"
#include "x_test_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host_testing::ChildProcess;
using host_testing::ProgramResult;
using host_testing::WindowGeometry;

namespace {

constexpr auto WindowLimit = 60s;   // generous for a sanitizer build on a busy machine
constexpr auto PictureLimit = 30s;
constexpr auto QuickExit = 15s;

bool isBlack(const std::vector<uint32_t>& pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0; });
}

class ViewerProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new host_testing::XvfbServer({"-screen", "0", "1920x1080x24"});
    pulse_ = new host_testing::TestPulseServer(START_TEST_PULSE);
  }
  static void TearDownTestSuite() {
    delete pulse_;
    delete xvfb_;
  }

  void SetUp() override {
    ASSERT_TRUE(xvfb_->running()) << "Xvfb did not start";
    ASSERT_TRUE(pulse_->running()) << "the test sound server did not start";
    environment_ = host_testing::programEnvironment(*pulse_, *xvfb_, home_.path());
    environment_["LSAN_OPTIONS"] = "suppressions=" LSAN_SUPPRESSIONS;
    view_ = std::make_unique<host_testing::XDisplayView>(xvfb_->display());
    ASSERT_TRUE(view_->open());
    music_ = home_.path() + "/music.wav";
    const auto samples = engine::makeDemoMusic();
    std::string error;
    ASSERT_TRUE(engine::writeWavFile(music_, samples.data(), static_cast<int64_t>(samples.size() / 2), error))
        << error;
  }

  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                      const std::string& program = KELVARA_PATH) {
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(command, environment_);
  }
  std::unique_ptr<ChildProcess> playMusic() {
    return std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/paplay", music_}, environment_);
  }
  ProgramResult tool(const std::vector<std::string>& arguments) {
    return host_testing::runProgram(arguments, environment_, 30s);
  }
  // Synthetic key events to the window, as xdotool sends them.
  void press(unsigned long window, const std::string& key) {
    tool({"/usr/bin/xdotool", "key", "--window", std::to_string(window), key});
  }
  void resize(unsigned long window, int width, int height) {
    const ProgramResult resized = tool({"/usr/bin/xdotool", "windowsize", std::to_string(window),
                                        std::to_string(width), std::to_string(height)});
    ASSERT_EQ(resized.status, 0) << resized.output;
  }

  // The viewer's window, found by its process id (SDL sets _NET_WM_PID), so that a window of an
  // earlier run that the display server has not dropped yet is never taken for it.
  std::optional<unsigned long> windowOf(ChildProcess& viewer) {
    const ProgramResult found = host_testing::runProgram(
        {"/usr/bin/xdotool", "search", "--sync", "--pid", std::to_string(viewer.pid()), "--name", "^Kelvara$"},
        environment_, WindowLimit);
    if (!found.finished || found.status != 0) return std::nullopt;
    return std::stoul(found.output);
  }

  // The window's pixels as on the screen; empty when the window is gone.
  std::vector<uint32_t> grabWindow(unsigned long window, WindowGeometry& geometry) {
    const auto found = view_->geometry(window);
    if (!found) return {};
    geometry = *found;
    int width = 0, height = 0;
    const std::vector<uint32_t> screen = view_->grabScreen(width, height);
    std::vector<uint32_t> pixels;
    for (int y = std::max(geometry.top, 0); y < std::min(geometry.top + geometry.height, height); ++y)
      for (int x = std::max(geometry.left, 0); x < std::min(geometry.left + geometry.width, width); ++x)
        pixels.push_back(screen[static_cast<size_t>(y) * width + x]);
    return pixels;
  }
  std::vector<uint32_t> waitForPicture(unsigned long window) {
    const auto until = std::chrono::steady_clock::now() + PictureLimit;
    WindowGeometry geometry;
    std::vector<uint32_t> pixels;
    do {
      pixels = grabWindow(window, geometry);
      if (!pixels.empty() && !isBlack(pixels)) break;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return pixels;
  }
  // True when every letter pixel of `name`'s label, as the viewer draws it for the window's
  // size, is white on the screen.
  bool showsName(unsigned long window, const std::string& name) {
    WindowGeometry geometry;
    const std::vector<uint32_t> pixels = grabWindow(window, geometry);
    if (pixels.size() != static_cast<size_t>(geometry.width) * geometry.height) return false;
    std::vector<uint32_t> expected(pixels.size(), 0);
    platform::text::NameLabel(viewer::labelPixelHeight(geometry.height))
        .draw(expected.data(), geometry.width, geometry.height, geometry.width, name);
    int letters = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] != 0xFFFFFF) continue;
      ++letters;
      if (pixels[i] != 0xFFFFFF) return false;
    }
    return letters > 20;
  }
  bool waitForName(unsigned long window, const std::string& name, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
      if (showsName(window, name)) return true;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  // The plug-in names in the order the keys step through them.
  std::vector<std::string> pluginList(const std::string& program = KELVARA_PATH) {
    const ProgramResult listed = host_testing::runProgram({program, "--list"}, environment_, 60s);
    EXPECT_EQ(listed.status, 0) << listed.output;
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
      if (const size_t tab = line.find('\t'); tab != std::string::npos) names.push_back(line.substr(0, tab));
    return names;
  }
  // A program folder of its own: kelvara with only the given plug-ins beside it.
  std::string programWith(const std::vector<std::pair<std::string, std::string>>& plugins) {
    const fs::path program = fs::path(home_.path()) / "program";
    fs::create_directories(program / "Plugins" / "Sonique Plugins");
    fs::copy_file(KELVARA_PATH, program / "kelvara");
    for (const auto& [from, name] : plugins)
      fs::copy_file(from, program / "Plugins" / "Sonique Plugins" / name);
    return (program / "kelvara").string();
  }

  static inline host_testing::XvfbServer* xvfb_ = nullptr;
  static inline host_testing::TestPulseServer* pulse_ = nullptr;
  host_testing::TempFolder home_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<host_testing::XDisplayView> view_;
  std::string music_;
};

TEST_F(ViewerProgram, ShowsTheMusicSwitchesInScanOrderSurvivesResizesAndEndsOnEscape) {
  const std::vector<std::string> plugins = pluginList();
  const auto grambel = std::find(plugins.begin(), plugins.end(), "Grambel");
  ASSERT_NE(grambel, plugins.end());
  const std::string next = grambel + 1 == plugins.end() ? plugins.front() : *(grambel + 1);

  auto music = playMusic();
  auto viewer = start({"--plugin", "grambel"});
  const auto window = windowOf(*viewer);
  ASSERT_TRUE(window) << viewer->wait(1ms).output;
  const auto geometry = view_->geometry(*window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 1280);
  EXPECT_EQ(geometry->height, 720);
  const auto first = waitForPicture(*window);
  ASSERT_FALSE(isBlack(first)) << viewer->wait(1ms).output;
  std::this_thread::sleep_for(2500ms);  // past the name's two seconds
  EXPECT_FALSE(showsName(*window, "Grambel")) << "the name has gone after two seconds";
  WindowGeometry seen;
  EXPECT_NE(grabWindow(*window, seen), first) << "the picture moves";

  press(*window, "Right");
  EXPECT_TRUE(waitForName(*window, next, 2s)) << "the overlay names " << next;
  EXPECT_FALSE(showsName(*window, "Grambel"));

  press(*window, "Left");
  ASSERT_TRUE(waitForName(*window, "Grambel", 2s)) << "back to Grambel";
  for (const auto& [width, height] : {std::pair{640, 360}, std::pair{1, 1}, std::pair{640, 360}}) {
    resize(*window, width, height);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(viewer->running()) << width << "x" << height << ": " << viewer->wait(1ms).output;
  }
  const auto small = waitForPicture(*window);
  EXPECT_EQ(small.size(), 640u * 360u);
  EXPECT_FALSE(isBlack(small)) << "still drawing at 640x360";
  press(*window, "d");  // the next capture device: the list wraps round to the microphone

  press(*window, "Escape");
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished) << "Esc ends the viewer";
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_NE(ended.output.find("kelvara: Grambel\nkelvara: " + next + "\nkelvara: Grambel\n"),
            std::string::npos)
      << ended.output;
  EXPECT_NE(ended.output.find("kelvara: Capture: Kelvara-Test-Microphone"), std::string::npos)
      << ended.output;
}

TEST_F(ViewerProgram, APluginThatFailsToStartIsSkippedWithOneLine) {
  // The flaky plug-in loads once; every later load fails. The listing's scan uses that one load
  // and caches the plug-in as good, so the viewer's own scan trusts the cache and only the load
  // that starts it fails.
  const std::string program = programWith({{FLAKY_PLUGIN_PATH, "Flaky.svp"}, {GRAMBEL_PATH, "Grambel.svp"}});
  environment_["FLAKY_PLUGIN_MARKER"] = home_.path() + "/loaded-once";
  ASSERT_EQ(pluginList(program), (std::vector<std::string>{"Recording Plugin", "Grambel"}));
  ASSERT_TRUE(fs::exists(home_.path() + "/cache/Vantrel/Kelvara/plugin-scan.cache"));
  // The file's sound: no capture needed for this one.
  auto viewer = start({"--plugin", "Recording Plugin", "--audio", music_}, program);
  const auto window = windowOf(*viewer);
  ASSERT_TRUE(window) << viewer->wait(1ms).output;
  EXPECT_FALSE(isBlack(waitForPicture(*window))) << "the next plug-in draws instead";
  press(*window, "q");
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  std::istringstream lines(ended.output);
  std::vector<std::string> mentions;
  for (std::string line; std::getline(lines, line);)
    if (line.find("Recording Plugin") != std::string::npos || line.find("engine") != std::string::npos)
      mentions.push_back(line);
  EXPECT_NE(ended.output.find("kelvara: Grambel\n"), std::string::npos) << ended.output;
  ASSERT_EQ(mentions.size(), 1u) << ended.output;
  EXPECT_EQ(mentions[0].rfind("kelvara: skipping Recording Plugin: ", 0), 0u) << mentions[0];
}

std::string faultyPlugin(const char* name) { return std::string(FAULTY_PLUGIN_DIR) + "/" + name + ".svp"; }

// The plug-in never returns from its 10th frame: a key still ends the window at once.
TEST_F(ViewerProgram, AKeyEndsTheWindowWhileThePluginHangs) {
  const std::string program = programWith({{faultyPlugin("HangInFrame10"), "Hang.svp"}});
  auto viewer = start({"--plugin", "Hang In Frame 10", "--audio", music_}, program);
  const auto window = windowOf(*viewer);
  ASSERT_TRUE(window) << viewer->wait(1ms).output;
  ASSERT_FALSE(isBlack(waitForPicture(*window))) << viewer->wait(1ms).output;
  // Nine frames take 0.3 s; the hang is dropped 2 s after the 10th frame was asked for.
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(viewer->running());
  press(*window, "q");
  // The user sees the window go; the process then tidies up (a sanitizer build checks for leaks
  // on the way out, which takes seconds on a busy machine).
  const auto took = view_->waitForWindowGone(*window, QuickExit);
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_LT(took, 1s) << took.count() << " ms";
  EXPECT_EQ(ended.output.find("plug-in \"Hang In Frame 10\""), std::string::npos)
      << "the key came before the hang was dropped: " << ended.output;
}

// The plug-in crashes in its 10th frame: the window says so once and shows the next plug-in.
TEST_F(ViewerProgram, APluginThatCrashesMakesWayForTheNext) {
  const std::string program =
      programWith({{faultyPlugin("CrashInFrame10"), "Crash.svp"}, {GRAMBEL_PATH, "Grambel.svp"}});
  auto viewer = start({"--plugin", "Crash In Frame 10", "--audio", music_}, program);
  const auto window = windowOf(*viewer);
  ASSERT_TRUE(window) << viewer->wait(1ms).output;
  // The sanitizer's report in the plug-in's process takes a while before the crash is seen.
  EXPECT_TRUE(waitForName(*window, "Grambel", 20s)) << viewer->wait(1ms).output;
  EXPECT_FALSE(isBlack(waitForPicture(*window)));
  press(*window, "q");
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_NE(ended.output.find("kelvara: plug-in \"Crash In Frame 10\" "), std::string::npos) << ended.output;
  EXPECT_NE(ended.output.find("; showing the next one\n"), std::string::npos) << ended.output;
  EXPECT_NE(ended.output.find("kelvara: Grambel\n"), std::string::npos) << ended.output;
}

TEST_F(ViewerProgram, WithoutASoundServerTheWindowIsBlackAndAnswersKeys) {
  environment_["PULSE_SERVER"] = "unix:" + home_.path() + "/no-such-server";
  auto viewer = start({"--plugin", "Grambel"});
  const auto window = windowOf(*viewer);
  ASSERT_TRUE(window) << viewer->wait(1ms).output;
  std::this_thread::sleep_for(2500ms);
  WindowGeometry geometry;
  EXPECT_TRUE(isBlack(grabWindow(*window, geometry))) << "nothing to draw from";
  press(*window, "h");
  EXPECT_TRUE(waitForName(*window, "Esc or Q: quit", 5s)) << "the help answers the key";
  press(*window, "h");
  press(*window, "t");  // no session bus here: no player reports a song
  EXPECT_TRUE(waitForName(*window, "No song title from the desktop's players", 5s));
  press(*window, "Escape");
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_NE(ended.output.find("kelvara: no sound server"), std::string::npos) << ended.output;
  EXPECT_NE(ended.output.find("--audio FILE"), std::string::npos) << ended.output;
}

TEST_F(ViewerProgram, AFileDrivesThePicturesWithoutASoundServerAndCycleSwitches) {
  environment_["PULSE_SERVER"] = "unix:" + home_.path() + "/no-such-server";
  // Two plug-ins only: LeakSanitizer's exit check can fail after very many libraries with
  // thread-local data were loaded and unloaded in one process.
  const std::string program =
      programWith({{GRAMBEL_PATH, "Grambel.svp"}, {RECORDING_PLUGIN_PATH, "Recording.svp"}});
  auto viewer = start({"--plugin", "Grambel", "--audio", music_, "--size", "800x600", "--cycle", "1"}, program);
  const auto window = windowOf(*viewer);
  ASSERT_TRUE(window) << viewer->wait(1ms).output;
  const auto first = waitForPicture(*window);
  EXPECT_FALSE(isBlack(first)) << "the file's sound drives the plug-in";
  EXPECT_EQ(first.size(), 800u * 600u);
  std::this_thread::sleep_for(1500ms);
  WindowGeometry geometry;
  EXPECT_NE(grabWindow(*window, geometry), first);
  press(*window, "Escape");
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_EQ(ended.output.find("sound server"), std::string::npos) << ended.output;
  EXPECT_NE(ended.output.find("kelvara: Grambel\nkelvara: Recording Plugin\n"), std::string::npos)
      << "--cycle 1 switched on its own: " << ended.output;
}

// A file 30 dB quieter than the demo music: the viewer raises it as the saver does, and leaves it
// as it is when the settings say "Normalise level=0".
TEST_F(ViewerProgram, QuietMusicIsRaisedUnlessTheSettingsTurnThatOff) {
  environment_["PULSE_SERVER"] = "unix:" + home_.path() + "/no-such-server";
  // From 4 s on, where the drums play: the opening is quieter still.
  auto samples = engine::makeDemoMusic();
  samples.erase(samples.begin(), samples.begin() + 4 * 2 * engine::SourceSampleRate);
  for (float& sample : samples) sample *= 0.0316f;  // -30 dB
  const std::string quiet = home_.path() + "/quiet.wav";
  std::string error;
  ASSERT_TRUE(engine::writeWavFile(quiet, samples.data(), static_cast<int64_t>(samples.size() / 2), error))
      << error;
  const std::string program = programWith({{HALLIX_PATH, "Hallix.svp"}});
  const fs::path settings = fs::path(home_.path()) / "config/Vantrel/Kelvara/ssKelvara.ini";
  fs::create_directories(settings.parent_path());
  const auto motionWith = [&](const char* normalise) {
    std::ofstream(settings) << "[Settings]\nNormalise level=" << normalise << "\n";
    auto viewer = start({"--audio", quiet, "--size", "640x360"}, program);
    const auto window = windowOf(*viewer);
    EXPECT_TRUE(window) << viewer->wait(1ms).output;
    if (!window) return 0.0;
    std::vector<uint32_t> previous = waitForPicture(*window);
    // The median over 15 looks of the mean change of the grey level between two looks.
    std::vector<double> motion;
    for (int i = 0; i < 15; ++i) {
      std::this_thread::sleep_for(150ms);
      WindowGeometry geometry;
      const auto pixels = grabWindow(*window, geometry);
      if (pixels.size() != previous.size() || pixels.empty()) continue;
      double sum = 0;
      for (size_t p = 0; p < pixels.size(); ++p)
        for (int shift : {0, 8, 16})
          sum += std::abs(static_cast<int>((pixels[p] >> shift) & 0xFF) - static_cast<int>((previous[p] >> shift) & 0xFF));
      motion.push_back(sum / (3.0 * pixels.size()));
      previous = pixels;
    }
    press(*window, "Escape");
    EXPECT_TRUE(viewer->wait(QuickExit).finished);
    if (motion.empty()) return 0.0;
    std::sort(motion.begin(), motion.end());
    return motion[motion.size() / 2];
  };
  const double raised = motionWith("1");
  const double asItCame = motionWith("0");
  EXPECT_GT(raised, 3 * asItCame) << "raised " << raised << ", as it came " << asItCame;
}

TEST_F(ViewerProgram, NamesThatDoNotExistEndWithAClearMessage) {
  struct Case {
    std::vector<std::string> arguments;
    const char* messagePart;
  };
  const Case cases[] = {
      {{"--plugin", "No Such Plugin"}, "no plug-in named \"No Such Plugin\""},
      {{"--audio", home_.path() + "/missing.wav"}, "missing.wav"},
      {{"--size", "wide"}, "--size"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {KELVARA_PATH};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = host_testing::runProgram(command, environment_, 60s);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find(c.messagePart), std::string::npos) << result.output;
  }
}

// --cycle changes with a cross-fade: between the one colour and the other the window shows mixes
// of both, and no black picture (a cut would show the new plug-in's first frames on black).
TEST_F(ViewerProgram, CycleChangesThroughMixedPicturesWithoutBlack) {
  const auto solid = [](const char* name) {
    return std::string(SOLID_PLUGIN_DIR) + "/" + name + "/" + name + ".svp";
  };
  const std::string program =
      programWith({{solid("SolidRed"), "SolidRed.svp"}, {solid("SolidBlue"), "SolidBlue.svp"}});
  auto viewer = start({"--plugin", "SolidRed", "--audio", music_, "--size", "320x240", "--cycle", "1"},
                      program);
  const auto window = windowOf(*viewer);
  ASSERT_TRUE(window) << viewer->wait(1ms).output;
  constexpr uint32_t Red = 0xE01008, Blue = 0x2050F0;
  // A corner: the plug-in's name shows in the middle after each change.
  const auto corner = [&] {
    WindowGeometry geometry;
    const std::vector<uint32_t> pixels = grabWindow(*window, geometry);
    return pixels.empty() ? 0u : pixels[static_cast<size_t>(4) * geometry.width + 4] & 0xFFFFFF;
  };
  bool red = false, mixed = false, blue = false, blackAfterRed = false;
  for (const auto until = std::chrono::steady_clock::now() + 2 * WindowLimit;
       !blue && std::chrono::steady_clock::now() < until && viewer->running();) {
    const uint32_t pixel = corner();
    red = red || pixel == Red;
    if (red) {
      blackAfterRed = blackAfterRed || pixel == 0;
      mixed = mixed || (pixel != Red && pixel != Blue && pixel != 0);
      blue = pixel == Blue;
    }
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(red && blue) << viewer->wait(1ms).output;
  EXPECT_TRUE(mixed) << "the change was a cut";
  EXPECT_FALSE(blackAfterRed);
  press(*window, "Escape");
  const ProgramResult ended = viewer->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_NE(ended.output.find("kelvara: SolidRed\nkelvara: SolidBlue\n"), std::string::npos) << ended.output;
}

}  // namespace
