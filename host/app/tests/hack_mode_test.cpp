// Hack mode: ssKelvara drawing into a window it does not own, as XScreenSaver runs its display
// modes. On a private Xvfb display with a private sound server.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_processes.h"
#include "engine/clip_source.h"
#include "program_fixture.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

using namespace program_testing;

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A plain window of the test's own, as a daemon would make for its display mode.
class TestWindow {
 public:
  TestWindow(const std::string& display, int left, int top, int width, int height)
      : display_(XOpenDisplay(display.c_str())) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), left, top, width, height,
                                  0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~TestWindow() {
    if (!display_) return;
    destroy();
    XCloseDisplay(display_);
  }
  unsigned long id() const { return window_; }
  void resize(int width, int height) {
    XResizeWindow(display_, window_, width, height);
    XSync(display_, False);
  }
  void destroy() {
    if (window_) XDestroyWindow(display_, window_);
    window_ = 0;
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_ = 0;
};

std::string hexId(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

class HackMode : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    music_ = home_.path() + "/music.wav";
    std::string error;
    ASSERT_TRUE(engine::writeDemoMusicFile(music_, error)) << error;
  }
  std::unique_ptr<ChildProcess> playMusic() {
    return std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/paplay", music_}, environment_);
  }
  // Lit pixels of the screen inside (or, with `inside` false, outside) a rectangle.
  size_t litPixels(int left, int top, int width, int height, bool inside = true) {
    int screenWidth = 0, screenHeight = 0;
    const std::vector<uint32_t> screen = view_->grabScreen(screenWidth, screenHeight);
    size_t lit = 0;
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x) {
        const bool in = x >= left && x < left + width && y >= top && y < top + height;
        if (in == inside && (screen[size_t(y) * screenWidth + x] & 0xFFFFFF)) ++lit;
      }
    return lit;
  }
  // Waits until some pixel of the rectangle is lit (or the limit passes).
  bool waitForLight(int left, int top, int width, int height) {
    const auto until = std::chrono::steady_clock::now() + WindowLimit;
    while (std::chrono::steady_clock::now() < until) {
      if (litPixels(left, top, width, height) > 0) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }
  std::string waitForLog(const std::string& log, const std::string& part, size_t count = 1) {
    const auto until = std::chrono::steady_clock::now() + WindowLimit;
    std::string text;
    while (std::chrono::steady_clock::now() < until) {
      text = readFile(log);
      if (countOf(text, part) >= count) break;
      std::this_thread::sleep_for(100ms);
    }
    return text;
  }
  ProgramResult terminate(ChildProcess& process, int signal = SIGTERM) {
    kill(process.pid(), signal);
    return process.wait(QuickExit);
  }

  std::string music_;
};

// The built program with its plug-ins, in a window the test made: the picture stays inside the
// window, input does not end it, it follows a resize, and SIGTERM ends it at once with status 0.
TEST_F(HackMode, DrawsIntoTheGivenWindowFollowsItsSizeAndEndsOnSigterm) {
  TestWindow window(xvfb_->display(), 100, 80, 320, 240);
  ASSERT_NE(window.id(), 0u);
  auto music = playMusic();
  auto hack = start({"-window-id", hexId(window.id()), "--plugin", "grambel"});
  ASSERT_TRUE(waitForLight(100, 80, 320, 240)) << hack->wait(1ms).output;
  EXPECT_EQ(litPixels(100, 80, 320, 240, false), 0u) << "nothing drawn outside the window";

  view_->pressKey(0);
  const ProgramResult moved = host_testing::runProgram(
      {"/usr/bin/xdotool", "mousemove", "700", "600", "mousemove", "10", "10"}, environment_, 30s);
  EXPECT_EQ(moved.status, 0) << moved.output;
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(hack->running()) << "input belongs to the daemon: " << hack->wait(1ms).output;

  window.resize(640, 480);
  EXPECT_TRUE(waitForLight(100 + 320, 80 + 240, 320, 240)) << "the picture grows with the window";

  {
    const auto asked = std::chrono::steady_clock::now();
    const ProgramResult ended = terminate(*hack);
    const auto took = std::chrono::steady_clock::now() - asked;
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, 0) << ended.output;
    // Well under a second in a plain build; the sanitizer build's leak check at exit and a busy
    // machine take several.
    EXPECT_LT(took, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  }
}

// Ends cleanly on SIGINT too: the plug-in saves its settings and is released. The sound server
// going away meanwhile leaves the picture running, quiet.
TEST_F(HackMode, OutlivesTheSoundServerAndEndsCleanlyOnSigint) {
  host_testing::TestPulseServer pulse(START_TEST_PULSE);
  ASSERT_TRUE(pulse.running());
  for (const auto& [name, value] : pulse.environment) environment_[name] = value;
  const std::string server = pulse.environment.at("PULSE_SERVER");  // unix:DIR/native
  const std::string serverPid =
      fs::path(server.substr(5)).parent_path().string() + "/server.pid";

  TestWindow window(xvfb_->display(), 0, 0, 200, 150);
  const std::string program = installWithPlugin(RECORDING_PLUGIN_PATH, "Recording.svp");
  const std::string log = home_.path() + "/plugin.log";
  environment_["RECORDING_PLUGIN_LOG"] = log;
  auto music = playMusic();
  auto hack = std::make_unique<ChildProcess>(
      std::vector<std::string>{program, "-window-id", std::to_string(window.id())}, environment_);
  ASSERT_NE(waitForLog(log, "render 200x150", 10).find("render"), std::string::npos)
      << hack->wait(1ms).output;

  // The music reaches the plug-in: frames with sound before the server goes.
  const auto heard = [](const std::string& text) {
    return countOf(text, "frame ") > countOf(text, "wave0=0 spectrum8=0");
  };
  for (int i = 0; i < 100 && !heard(readFile(log)); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(heard(readFile(log))) << "no sound captured";

  kill(std::stoi(readFile(serverPid)), SIGKILL);
  std::this_thread::sleep_for(1s);
  const size_t quietFrom = readFile(log).size();
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(hack->running()) << hack->wait(1ms).output;
  const std::string after = readFile(log).substr(quietFrom);
  EXPECT_GT(countOf(after, "render 200x150"), 20u) << "frames go on";
  EXPECT_FALSE(heard(after)) << "the picture goes quiet:\n" << after.substr(0, 600);

  const ProgramResult ended = terminate(*hack, SIGINT);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  const std::string text = readFile(log);
  const size_t saved = text.rfind("save ");
  EXPECT_TRUE(saved != std::string::npos && text.find("deinitialise", saved) != std::string::npos)
      << "settings saved, then released:\n" << text.substr(text.size() > 400 ? text.size() - 400 : 0);
}

// A window that is not there, or goes away while drawing: one line on stderr, status 1.
TEST_F(HackMode, AMissingOrVanishingWindowEndsWithOneLineAndStatusOne) {
  TestWindow gone(xvfb_->display(), 0, 0, 50, 50);
  const std::string goneId = hexId(gone.id());
  gone.destroy();
  struct Case {
    std::vector<std::string> arguments;
    std::string environment;  // XSCREENSAVER_WINDOW
  };
  const Case cases[] = {
      {{"-window-id", goneId}, ""},
      {{"-window-id", "0x7fffffff"}, ""},
      {{"-window-id", "twelve"}, ""},
      {{"-window-id"}, ""},
      {{"-root"}, "not-a-window"},
      {{}, goneId},
  };
  for (const Case& c : cases) {
    environment_["XSCREENSAVER_WINDOW"] = c.environment;
    const ProgramResult result = run(c.arguments, QuickExit);
    const std::string shown = (c.arguments.empty() ? "" : c.arguments[0]) + " " +
                              (c.arguments.size() > 1 ? c.arguments[1] : "") + " / " + c.environment;
    ASSERT_TRUE(result.finished) << shown;
    EXPECT_EQ(result.status, 1) << shown;
    EXPECT_EQ(countOf(result.output, "ssKelvara"), 1u) << shown << ": " << result.output;
    EXPECT_EQ(result.output.rfind("ssKelvara: ", 0), 0u) << shown << ": " << result.output;
  }
  environment_.erase("XSCREENSAVER_WINDOW");

  TestWindow window(xvfb_->display(), 0, 0, 160, 120);
  const std::string program = installWithPlugin(RECORDING_PLUGIN_PATH, "Recording.svp");
  const std::string log = home_.path() + "/plugin.log";
  environment_["RECORDING_PLUGIN_LOG"] = log;
  auto hack = std::make_unique<ChildProcess>(
      std::vector<std::string>{program, "-window-id", std::to_string(window.id())}, environment_);
  ASSERT_NE(waitForLog(log, "render 160x120", 5).find("render"), std::string::npos)
      << hack->wait(1ms).output;
  const std::string id = hexId(window.id());
  window.destroy();
  const ProgramResult ended = hack->wait(QuickExit);
  ASSERT_TRUE(ended.finished) << "no hang once the window is gone";
  EXPECT_EQ(ended.status, 1);
  // (A sanitizer build may add its own report after the line.)
  EXPECT_EQ(ended.output.substr(0, ended.output.find('\n') + 1), "ssKelvara: the window " + id + " is gone\n");
  EXPECT_EQ(countOf(ended.output, "ssKelvara"), 1u) << ended.output;
}


namespace shuffle {

using namespace program_testing;

constexpr uint32_t Red = 0xE01008, Blue = 0x2050F0;  // the solid plug-ins' colours
enum class Seen { Black, Red, Blue, Mix };

Seen classify(uint32_t pixel) {
  pixel &= 0xFFFFFF;
  if (pixel == 0) return Seen::Black;
  if (pixel == Red) return Seen::Red;
  if (pixel == Blue) return Seen::Blue;
  return Seen::Mix;
}

std::string solidPlugin(const char* name) {
  return std::string(SOLID_PLUGIN_DIR) + "/" + name + "/" + name + ".svp";
}

// The processes whose parent is `parent` (zombies included).
int childrenOf(pid_t parent) { return static_cast<int>(host_testing::childProcesses(parent).size()); }

class HackShuffle : public HackMode {
 protected:
  // A program folder with these plug-in files only; returns the program.
  std::string installWith(const std::vector<std::string>& plugins) {
    const fs::path program = fs::path(home_.path()) / "program";
    const fs::path folder = program / "Plugins" / "Sonique Plugins";
    fs::create_directories(folder);
    fs::copy_file(SSKELVARA_PATH, program / "ssKelvara", fs::copy_options::overwrite_existing);
    for (const std::string& plugin : plugins)
      fs::copy_file(plugin, folder / fs::path(plugin).filename(), fs::copy_options::overwrite_existing);
    return (program / "ssKelvara").string();
  }
  Seen pixelAt(int x, int y) {
    int width = 0, height = 0;
    const std::vector<uint32_t> screen = view_->grabScreen(width, height);
    if (x >= width || y >= height) return Seen::Black;
    return classify(screen[size_t(y) * width + x]);
  }
};

// Changes every second between two plug-ins of one colour each: the window shows the one, a mix
// of both, then the other, again and again; the processes of the plug-ins left behind are ended
// (never more than the current, the next and one being freed).
TEST_F(HackShuffle, CycleChangesThroughAMixedPictureAndLeavesNoProcessBehind) {
  const std::string program = installWith({solidPlugin("SolidRed"), solidPlugin("SolidBlue")});
  TestWindow window(xvfb_->display(), 0, 0, 320, 240);
  environment_["KELVARA_SAVER_STATISTICS"] = "1";
  auto hack = std::make_unique<ChildProcess>(
      std::vector<std::string>{program, "-window-id", hexId(window.id()), "--plugin", "SolidRed",
                               "--cycle", "1"},
      environment_);
  constexpr int ChangesWanted = 12;
  std::vector<Seen> pure;  // the solid pictures in the order seen, each once in a row
  int mixesBetween = 0, mixesSeen = 0, mostChildren = 0;
  const auto until = std::chrono::steady_clock::now() + 4 * WindowLimit;
  while (static_cast<int>(pure.size()) <= ChangesWanted && std::chrono::steady_clock::now() < until &&
         hack->running()) {
    const Seen seen = pixelAt(160, 120);
    if (seen == Seen::Mix) ++mixesSeen;
    if ((seen == Seen::Red || seen == Seen::Blue) && (pure.empty() || pure.back() != seen)) {
      if (!pure.empty() && mixesSeen > 0) ++mixesBetween;
      pure.push_back(seen);
      mixesSeen = 0;
    }
    mostChildren = std::max(mostChildren, childrenOf(hack->pid()));
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_GT(pure.size(), static_cast<size_t>(ChangesWanted)) << hack->wait(1ms).output;
  EXPECT_EQ(pure.front(), Seen::Red) << "the plug-in named first";
  // The screen is grabbed every few tens of ms and a fade lasts two seconds: every change shows
  // mixes (allow one change whose mixes a slow grab missed).
  EXPECT_GE(mixesBetween, ChangesWanted - 1);
  EXPECT_LE(mostChildren, 3) << "the current plug-in, the next and one being freed at most";
  const ProgramResult ended = terminate(*hack);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;  // a sanitizer build's leak check included
  EXPECT_EQ(ended.output.find("cannot change"), std::string::npos) << ended.output;
}

// The next plug-in crashes while it loads: each try costs one line, and the current one stays.
TEST_F(HackShuffle, APluginThatCrashesAtItsStartIsSkippedWithOneLine) {
  const std::string program =
      installWith({solidPlugin("SolidRed"), std::string(FAULTY_PLUGIN_DIR) + "/CrashInQuery.svp"});
  TestWindow window(xvfb_->display(), 0, 0, 320, 240);
  auto hack = std::make_unique<ChildProcess>(
      std::vector<std::string>{program, "-window-id", hexId(window.id()), "--plugin", "SolidRed",
                               "--cycle", "0.5"},
      environment_);
  const auto shown = std::chrono::steady_clock::now() + WindowLimit;
  while (pixelAt(160, 120) != Seen::Red && std::chrono::steady_clock::now() < shown)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(pixelAt(160, 120), Seen::Red) << hack->wait(1ms).output;
  // Several periods (and tries) long, the picture stays the current plug-in's.
  int notRed = 0;
  for (const auto watched = std::chrono::steady_clock::now() + 4s;
       std::chrono::steady_clock::now() < watched;) {
    if (pixelAt(160, 120) != Seen::Red) ++notRed;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(notRed, 0);
  const ProgramResult ended = terminate(*hack);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  std::vector<std::string> lines;
  std::istringstream text(ended.output);
  for (std::string line; std::getline(text, line);)
    if (line.rfind("ssKelvara", 0) == 0) lines.push_back(line);
  ASSERT_FALSE(lines.empty()) << ended.output;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("ssKelvara: cannot change to \"", 0), 0u) << line;
    EXPECT_NE(line.find("CrashInQuery.svp"), std::string::npos) << line;
    EXPECT_NE(line.find("\"SolidRed\" stays"), std::string::npos) << line;
  }
}

}  // namespace shuffle

}  // namespace
