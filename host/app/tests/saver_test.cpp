// The saver from end to end: the built program on a private 1920 x 1080 Xvfb display, capturing
// music that plays into a private sound server's null output (PulseAudio, and PipeWire for the
// tests that capture).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "child_processes.h"
#include "engine/clip_source.h"
#include "program_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace program_testing;

constexpr auto PictureLimit = 60s;

bool isBlack(const std::vector<uint32_t>& screen) {
  for (uint32_t pixel : screen)
    if (pixel & 0xFFFFFF) return false;
  return true;
}

// Light in the red or green channel: Grambel moves off blue only on loud bass.
bool hasRedOrGreen(const std::vector<uint32_t>& screen) {
  for (uint32_t pixel : screen)
    if (pixel & 0xFFFF00) return true;
  return false;
}

class Saver : public Program {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new host_testing::XvfbServer({"-screen", "0", "1920x1080x24"});
    pulse_ = new host_testing::TestPulseServer(START_TEST_PULSE);
  }

  void SetUp() override {
    Program::SetUp();
    music_ = home_.path() + "/music.wav";
    std::string error;
    ASSERT_TRUE(engine::writeDemoMusicFile(music_, error)) << error;
    fs::create_directories(fs::path(settingsFile()).parent_path());
  }

  void writeSettings(const std::string& lines) {
    std::ofstream(settingsFile()) << "[Settings]\n" << lines;
  }
  // The volume of the test server's output, as the desktop's volume control sets it ("30%").
  void setVolume(const std::string& volume) {
    const ProgramResult set = tool({"/usr/bin/pactl", "set-sink-volume", "kelvara_test_sink", volume});
    EXPECT_EQ(set.status, 0) << set.output;
  }
  // The demo music into the test server's default output (whose monitor the saver captures).
  std::unique_ptr<ChildProcess> playMusic() {
    return std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/paplay", music_}, environment_);
  }
  ProgramResult tool(const std::vector<std::string>& arguments) {
    return host_testing::runProgram(arguments, environment_, 30s);
  }
  void movePointer(int x, int y) {
    const ProgramResult moved =
        tool({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    ASSERT_EQ(moved.status, 0) << moved.output;
  }
  // Waits until the screen shows more than black, or the limit passes.
  std::vector<uint32_t> waitForPicture(int& width, int& height) {
    const auto until = std::chrono::steady_clock::now() + PictureLimit;
    std::vector<uint32_t> screen;
    do {
      screen = view_->grabScreen(width, height);
      if (!isBlack(screen)) break;
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < until);
    return screen;
  }
  // A key ends the saver at once: the user sees it end when its window goes, within 2 s; the
  // process then tidies up (a sanitizer build checks for leaks on the way out, which takes seconds
  // on a busy machine) and ends with status 0.
  ProgramResult pressAKeyAndExpectAQuickEnd(ChildProcess& saver, unsigned long window) {
    view_->pressKey(0);
    const auto took = view_->waitForWindowGone(window, QuickExit);
    const ProgramResult ended = saver.wait(QuickExit);
    EXPECT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_LT(took, 2s) << took.count() << " ms";
    return ended;
  }
  void saveScreenshot(const std::string& name) {
    fs::create_directories(TEST_ARTEFACT_FOLDER);
    host_testing::runProgram({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i",
                              xvfb_->display(), "-frames:v", "1",
                              std::string(TEST_ARTEFACT_FOLDER) + "/" + name},
                             {}, 60s);
  }

  std::string music_;
};

enum class SoundServer { PulseAudio, PipeWire };

// The tests that capture sound run against a private PulseAudio and a private PipeWire; a
// server whose programs are not installed is skipped.
class SaverWithSound : public Saver, public ::testing::WithParamInterface<SoundServer> {
 protected:
  static void SetUpTestSuite() { xvfb_ = new host_testing::XvfbServer({"-screen", "0", "1920x1080x24"}); }
  static void TearDownTestSuite() {
    pulse_ = nullptr;
    servers_.clear();
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    auto& server = servers_[GetParam()];
    if (!server) {
      server = std::make_unique<host_testing::TestPulseServer>(
          GetParam() == SoundServer::PipeWire ? START_TEST_PIPEWIRE : START_TEST_PULSE);
    }
    if (server->notInstalled()) GTEST_SKIP() << server->failure();
    pulse_ = server.get();
    Saver::SetUp();
  }

  static inline std::map<SoundServer, std::unique_ptr<host_testing::TestPulseServer>> servers_;
};

std::string serverName(const ::testing::TestParamInfo<SoundServer>& info) {
  return info.param == SoundServer::PipeWire ? "PipeWire" : "PulseAudio";
}

INSTANTIATE_TEST_SUITE_P(Servers, SaverWithSound,
                         ::testing::Values(SoundServer::PulseAudio, SoundServer::PipeWire), serverName);

TEST_P(SaverWithSound, ShowsMovingPicturesFromTheMusicAndEndsOnlyBeyondFivePixels) {
  writeSettings("ActivePlugin=Grambel\n");
  auto music = playMusic();
  movePointer(300, 200);
  auto saver = start({"/s"});
  int width = 0, height = 0;
  const auto first = waitForPicture(width, height);
  ASSERT_FALSE(isBlack(first)) << saver->wait(1ms).output;
  saveScreenshot("saver-grambel-1.png");
  std::this_thread::sleep_for(1s);
  const auto second = view_->grabScreen(width, height);
  saveScreenshot("saver-grambel-2.png");
  EXPECT_FALSE(isBlack(second));
  EXPECT_NE(first, second) << "the picture moves";
  // The music's bass switches the colour channel; silence would leave the cloud blue.
  bool followed = hasRedOrGreen(first) || hasRedOrGreen(second);
  for (int i = 0; i < 20 && !followed; ++i) {
    std::this_thread::sleep_for(250ms);
    followed = hasRedOrGreen(view_->grabScreen(width, height));
  }
  EXPECT_TRUE(followed) << "the picture follows the captured music";

  movePointer(305, 205);
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(saver->running()) << "5 pixels in x and in y keep the saver";
  const auto moved = std::chrono::steady_clock::now();
  movePointer(306, 205);
  const ProgramResult ended = saver->wait(QuickExit);
  const auto took = std::chrono::steady_clock::now() - moved;
  ASSERT_TRUE(ended.finished) << "6 pixels end the saver";
  EXPECT_EQ(ended.status, 0) << ended.output;
  // A second on a quiet machine; the sanitizer build on a busy one gets three.
  EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST_P(SaverWithSound, DirectSoundCapturesTheRecordingDevice) {
  // The default recording device hears what the output plays.
  const ProgramResult switched =
      tool({"/usr/bin/pactl", "set-default-source", "kelvara_test_sink.monitor"});
  ASSERT_EQ(switched.status, 0) << switched.output;
  writeSettings("ActivePlugin=Grambel\nUse Direct Sound=1\nUse WASAPI=0\nAudio device=0\nChannel=0\n");
  auto music = playMusic();
  movePointer(10, 10);
  auto saver = start({"/s"});
  int width = 0, height = 0;
  ASSERT_FALSE(isBlack(waitForPicture(width, height))) << saver->wait(1ms).output;
  bool followed = false;
  for (int i = 0; i < 40 && !followed; ++i) {
    followed = hasRedOrGreen(view_->grabScreen(width, height));
    std::this_thread::sleep_for(250ms);
  }
  saveScreenshot("saver-direct-sound.png");
  tool({"/usr/bin/pactl", "set-default-source", "kelvara_test_mic"});
  EXPECT_TRUE(followed) << "the picture follows the recorded music";
  view_->pressKey(0);
  const ProgramResult ended = saver->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
}

// Mean absolute difference of the luma of two screens of the same size.
double lumaDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  const auto luma = [](uint32_t pixel) {
    return (66 * ((pixel >> 16) & 0xFF) + 129 * ((pixel >> 8) & 0xFF) + 25 * (pixel & 0xFF)) / 256.0;
  };
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(luma(a[i]) - luma(b[i]));
  return a.empty() ? 0 : sum / a.size();
}

// The desktop's volume control turned down to 30 % (31 dB quieter at the monitor the saver
// captures): the picture moves as at 100 %; with "Normalise level" off it nearly stops, as it
// did before the engine raised quiet music.
TEST_P(SaverWithSound, APictureAtThirtyPercentVolumeMovesAsAtFullVolume) {
  // The server is shared by the suite's tests: its volume goes back however this one ends.
  std::shared_ptr<void> restore(nullptr, [this](void*) { setVolume("100%"); });
  const auto motionAt = [&](const char* volume, bool normalise) {
    setVolume(volume);
    // Hallix's scope traces are the waveform itself.
    writeSettings(std::string("ActivePlugin=Hallix :.: 1.01\nNormalise level=") + (normalise ? "1" : "0") + "\n");
    auto music = playMusic();
    // The saver starts once the server plays the music: what it captures is the music.
    bool playing = false;
    auto musicStarted = std::chrono::steady_clock::now();
    for (const auto until = std::chrono::steady_clock::now() + 20s;
         !playing && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms)) {
      playing = !tool({"/usr/bin/pactl", "list", "short", "sink-inputs"}).output.empty();
      musicStarted = std::chrono::steady_clock::now();
    }
    EXPECT_TRUE(playing) << "the music never reached the sound server";
    movePointer(20, 20);
    auto saver = start({"/s"});
    int width = 0, height = 0;
    std::vector<uint32_t> previous = waitForPicture(width, height);
    EXPECT_FALSE(isBlack(previous)) << saver->wait(1ms).output;
    // Six seconds of the demo music with drums, from 5 s on (its opening is 20 dB quieter than
    // the rest: at 30 % it lies near the floor below which nothing is raised), looked at 30 times.
    std::this_thread::sleep_until(musicStarted + 5s);
    previous = view_->grabScreen(width, height);
    std::vector<double> motion;
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(200ms);
      const auto screen = view_->grabScreen(width, height);
      motion.push_back(lumaDifference(previous, screen));
      previous = screen;
    }
    view_->pressKey(0);
    const ProgramResult ended = saver->wait(QuickExit);
    EXPECT_TRUE(ended.finished);
    std::sort(motion.begin(), motion.end());
    return motion[motion.size() / 2];
  };
  const double full = motionAt("100%", true);
  const double quiet = motionAt("30%", true);
  const double quietAsItCame = motionAt("30%", false);
  ASSERT_GT(full, 0.0) << "the picture moves at full volume";
  EXPECT_GT(quiet, 0.75 * full) << "full volume " << full << ", 30 % " << quiet;
  EXPECT_LT(quietAsItCame, 0.4 * full) << "without normalisation: full volume " << full
                                       << ", 30 % " << quietAsItCame;
}

// A plug-in that the scan lists but that fails to start: the message, then a black saver that
// still ends on input.
TEST_F(Saver, APluginThatFailsToStartLeavesABlackSaverThatEndsOnInput) {
  const fs::path program = fs::path(home_.path()) / "program";
  fs::create_directories(program / "Plugins" / "Sonique Plugins");
  fs::copy_file(SSKELVARA_PATH, program / "ssKelvara");
  fs::copy_file(FLAKY_PLUGIN_PATH, program / "Plugins" / "Sonique Plugins" / "Flaky.svp");
  environment_["FLAKY_PLUGIN_MARKER"] = home_.path() + "/loaded-once";
  writeSettings("ActivePlugin=Recording Plugin\n");
  movePointer(10, 10);
  auto saver = std::make_unique<ChildProcess>(
      std::vector<std::string>{(program / "ssKelvara").string(), "/s"}, environment_);
  ASSERT_TRUE(view_->waitForWindow("FormMain", WindowLimit)) << saver->wait(1ms).output;
  // The message comes in a box (SDL's where it can show one, with zenity or X core fonts;
  // GTK's otherwise, as on this bare test display), and on stderr. It is dismissed as a user
  // would.
  const auto box = view_->waitForWindow("Error", 30s);
  ASSERT_TRUE(box) << "no message box; " << saver->wait(1ms).output;
  saveScreenshot("saver-plugin-error.png");
  const ProgramResult dismissed = tool({"/usr/bin/xdotool", "windowfocus", "--sync",
                                        std::to_string(*box), "key", "Return"});
  EXPECT_EQ(dismissed.status, 0) << dismissed.output;
  for (int i = 0; i < 50 && view_->waitForWindow("Error", 0ms); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(view_->waitForWindow("Error", 0ms)) << "the box stays after Return";
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(saver->running()) << "the saver stays up after the message";
  int width = 0, height = 0;
  EXPECT_TRUE(isBlack(view_->grabScreen(width, height)));
  view_->pressKey(0);
  const ProgramResult ended = saver->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_NE(ended.output.find("Error while starting visualization plugin."), std::string::npos)
      << ended.output;
}

// Which plug-in libraries a saver start loads, from the dynamic loader's own trace: with the
// settings as "Save And Close" writes them only the chosen one; with an older file (name only)
// the scan loads files in order and stops at the first of that name.
TEST_F(Saver, LoadsNoPluginLibraryButTheChosenOne) {
  const fs::path program = fs::path(home_.path()) / "program";
  const fs::path sonique = program / "Plugins" / "Sonique Plugins";
  fs::create_directories(sonique);
  fs::copy_file(SSKELVARA_PATH, program / "ssKelvara");
  const fs::path alpha = sonique / "Alpha.svp", grambel = sonique / "Grambel.svp";
  fs::copy_file(NAMED_PLUGIN_PATH, alpha);  // named "Alpha", first in scan order
  fs::copy_file(fs::path(SSKELVARA_PATH).parent_path() / "Plugins" / "Sonique Plugins" / "Grambel.svp",
                grambel);
  struct Case {
    std::string settings;
    std::vector<fs::path> loads;
  };
  const Case cases[] = {
      {"ActivePlugin=Grambel\nActivePluginFile=" + grambel.string() + "\n", {grambel}},
      {"ActivePlugin=Grambel\n", {alpha, grambel, grambel}},
  };
  movePointer(10, 10);
  for (const Case& c : cases) {
    writeSettings(c.settings);
    const fs::path trace = fs::path(home_.path()) / "loader";
    fs::create_directories(trace);
    environment_["LD_DEBUG"] = "files";
    environment_["LD_DEBUG_OUTPUT"] = (trace / "trace").string();  // one file per process
    auto saver = std::make_unique<ChildProcess>(
        std::vector<std::string>{(program / "ssKelvara").string(), "/s"}, environment_);
    int width = 0, height = 0;
    ASSERT_FALSE(isBlack(waitForPicture(width, height))) << saver->wait(1ms).output;
    view_->pressKey(0);
    const ProgramResult ended = saver->wait(QuickExit);
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, 0) << ended.output;

    // Lines such as "  1234:\tfile=/x/Plugins/Sonique Plugins/Grambel.svp [0];  dynamically
    // loaded by /x/ssKelvara [0]".
    std::vector<fs::path> loads;
    const std::string plugins = "file=" + (program / "Plugins").string() + "/";
    for (const auto& file : fs::directory_iterator(trace)) {
      std::ifstream in(file.path());
      for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(plugins);
        const size_t end = line.find(" [", at);
        if (at == std::string::npos || end == std::string::npos ||
            line.find("dynamically loaded", end) == std::string::npos)
          continue;
        loads.emplace_back(line.substr(at + 5, end - at - 5));
      }
    }
    fs::remove_all(trace);
    EXPECT_EQ(loads, c.loads) << c.settings;
  }
}

// A polite end from outside (the session's SIGTERM, a hang-up) ends the saver as input does:
// the plug-in saves its settings and the status is 0.
TEST_F(Saver, SignalsEndTheSaverWithSettingsSaved) {
  const fs::path program = fs::path(home_.path()) / "program";
  fs::create_directories(program / "Plugins" / "Sonique Plugins");
  fs::copy_file(SSKELVARA_PATH, program / "ssKelvara");
  fs::copy_file(RECORDING_PLUGIN_PATH, program / "Plugins" / "Sonique Plugins" / "Recording.svp");
  writeSettings("ActivePlugin=Recording Plugin\n");
  const std::string log = home_.path() + "/plugin-calls.log";
  environment_["RECORDING_PLUGIN_LOG"] = log;
  const auto logText = [&] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(log);
    movePointer(10, 10);
    auto saver = std::make_unique<ChildProcess>(
        std::vector<std::string>{(program / "ssKelvara").string(), "/s"}, environment_);
    const auto until = std::chrono::steady_clock::now() + WindowLimit;
    while (logText().find("render") == std::string::npos && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(100ms);
    ASSERT_NE(logText().find("render"), std::string::npos) << saver->wait(1ms).output;
    ASSERT_EQ(kill(saver->pid(), signal), 0);
    const ProgramResult ended = saver->wait(QuickExit);
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_NE(logText().find("save " + home_.path() + "/config/Vantrel/Kelvara/Plugins.ini"),
              std::string::npos) << logText();
  }
}

// No plug-in anywhere: the saver stays black, shows no message and still ends on input.
TEST_F(Saver, WithoutPluginsTheSaverIsBlackAndEndsOnAKey) {
  const fs::path program = fs::path(home_.path()) / "bare";
  fs::create_directories(program);
  fs::copy_file(SSKELVARA_PATH, program / "ssKelvara");
  movePointer(10, 10);
  auto saver = std::make_unique<ChildProcess>(
      std::vector<std::string>{(program / "ssKelvara").string(), "/s"}, environment_);
  ASSERT_TRUE(view_->waitForWindow("FormMain", WindowLimit)) << saver->wait(1ms).output;
  std::this_thread::sleep_for(2s);
  int width = 0, height = 0;
  EXPECT_TRUE(isBlack(view_->grabScreen(width, height)));
  EXPECT_TRUE(saver->running());
  view_->pressKey(0);
  const ProgramResult ended = saver->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_EQ(ended.output.find("Error while starting"), std::string::npos) << ended.output;
}

// The program with its own Plugins/ folder holding the given plug-in files (paths of built
// files), all in "Sonique Plugins".
fs::path programWithPlugins(const std::string& home, const std::vector<std::string>& plugins) {
  const fs::path program = fs::path(home) / "program";
  const fs::path folder = program / "Plugins" / "Sonique Plugins";
  fs::create_directories(folder);
  fs::copy_file(SSKELVARA_PATH, program / "ssKelvara");
  for (const std::string& plugin : plugins) fs::copy_file(plugin, folder / fs::path(plugin).filename());
  return program / "ssKelvara";
}

// Whether a process whose parent is `parent` sleeps in the kernel's nanosleep now: the hanging
// plug-in's endless loop (between frames a plug-in's process waits on its socket instead).
bool aChildSleeps(pid_t parent) {
  for (const pid_t child : host_testing::childProcesses(parent)) {
    long call = -1;
    if (std::ifstream("/proc/" + std::to_string(child) + "/syscall") >> call &&
        (call == SYS_clock_nanosleep || call == SYS_nanosleep))
      return true;
  }
  return false;
}

std::string faultyPlugin(const char* name) {
  return std::string(FAULTY_PLUGIN_DIR) + "/" + name + ".svp";
}

// Plug-in files that crash, abort or hang while loading lie beside a good one: the dialog opens
// and the saver runs the good one; what the scan learnt is cached for the next start.
TEST_F(Saver, FaultyFilesInThePluginFolderCostOnlyThemselves) {
  const fs::path program = programWithPlugins(
      home_.path(), {GRAMBEL_PATH, faultyPlugin("CrashInQuery"), faultyPlugin("AbortInQuery"),
                     faultyPlugin("HangInQuery")});
  auto dialog = std::make_unique<ChildProcess>(std::vector<std::string>{program.string(), "/c"},
                                               environment_);
  const auto window = view_->waitForWindow("Kelvara Settings", WindowLimit);
  ASSERT_TRUE(window) << dialog->wait(1ms).output;
  view_->requestClose(*window);
  const ProgramResult closed = dialog->wait(QuickExit);
  ASSERT_TRUE(closed.finished);
  EXPECT_EQ(closed.status, 0) << closed.output;
  for (const char* faulty : {"CrashInQuery", "AbortInQuery", "HangInQuery"})
    EXPECT_NE(closed.output.find(std::string(faulty) + ".svp left out"), std::string::npos)
        << faulty << " in:\n" << closed.output;
  std::ifstream cache(home_.path() + "/cache/Vantrel/Kelvara/plugin-scan.cache");
  const std::string cached((std::istreambuf_iterator<char>(cache)), {});
  EXPECT_NE(cached.find("Grambel.svp\t"), std::string::npos) << cached;
  EXPECT_NE(cached.find("HangInQuery.svp\t"), std::string::npos) << cached;

  writeSettings("ActivePlugin=Grambel\n");
  auto music = playMusic();
  movePointer(10, 10);
  auto saver = std::make_unique<ChildProcess>(std::vector<std::string>{program.string(), "/s"},
                                              environment_);
  int width = 0, height = 0;
  EXPECT_FALSE(isBlack(waitForPicture(width, height))) << saver->wait(1ms).output;
  view_->pressKey(0);
  const ProgramResult ended = saver->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_EQ(ended.output.find("left out"), std::string::npos) << "the cache answered: " << ended.output;
}

// The chosen plug-in never returns from its 10th frame: a key still ends the saver at once.
TEST_F(Saver, AKeyEndsTheSaverWhileThePluginHangs) {
  const fs::path program = programWithPlugins(home_.path(), {faultyPlugin("HangInFrame10")});
  // Name and file, as the dialog stores them: the saver opens the file without a scan.
  const fs::path file = program.parent_path() / "Plugins/Sonique Plugins/HangInFrame10.svp";
  writeSettings("ActivePlugin=Hang In Frame 10\nActivePluginFile=" + file.string() + "\n");
  environment_["KELVARA_SAVER_STATISTICS"] = "1";  // counts the frames shown
  movePointer(10, 10);
  auto saver = std::make_unique<ChildProcess>(std::vector<std::string>{program.string(), "/s"},
                                              environment_);
  const auto window = view_->waitForWindow("FormMain", WindowLimit);
  ASSERT_TRUE(window) << saver->wait(1ms).output;
  int width = 0, height = 0;
  ASSERT_FALSE(isBlack(waitForPicture(width, height))) << saver->wait(1ms).output;
  // The key comes once the plug-in hangs in its 10th frame; the hang is dropped 2 s after that
  // frame was asked for.
  bool hangs = false;
  for (const auto until = std::chrono::steady_clock::now() + WindowLimit;
       !hangs && std::chrono::steady_clock::now() < until;) {
    hangs = aChildSleeps(saver->pid());
    if (!hangs) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(hangs) << "the plug-in never hung: " << saver->wait(1ms).output;
  ASSERT_TRUE(saver->running());
  // A saver that waited for the hanging frame would wait for the plug-in to be dropped, and
  // say so ("goes on black").
  const ProgramResult ended = pressAKeyAndExpectAQuickEnd(*saver, *window);
  ASSERT_TRUE(ended.finished);
  EXPECT_NE(ended.output.find(", frames 9,"), std::string::npos)
      << "the key came while the plug-in hung in its 10th frame: " << ended.output;
  EXPECT_EQ(ended.output.find("goes on black"), std::string::npos)
      << "the key came before the hang was dropped: " << ended.output;
}

// The chosen plug-in crashes in its 10th frame: the saver keeps the screen covered, black, and
// ends on a key as usual.
TEST_F(Saver, APluginThatCrashesLeavesABlackSaverThatEndsOnAKey) {
  const fs::path program = programWithPlugins(home_.path(), {faultyPlugin("CrashInFrame10")});
  // Name and file, as the dialog stores them: the saver opens the file without a scan.
  const fs::path file = program.parent_path() / "Plugins/Sonique Plugins/CrashInFrame10.svp";
  writeSettings("ActivePlugin=Crash In Frame 10\nActivePluginFile=" + file.string() + "\n");
  movePointer(10, 10);
  auto saver = std::make_unique<ChildProcess>(std::vector<std::string>{program.string(), "/s"},
                                              environment_);
  const auto window = view_->waitForWindow("FormMain", WindowLimit);
  ASSERT_TRUE(window) << saver->wait(1ms).output;
  // Wait for the crash to be seen (the sanitizer's report in the plug-in's process takes time).
  int width = 0, height = 0;
  bool black = false;
  for (int i = 0; i < 50 && !black; ++i) {
    std::this_thread::sleep_for(200ms);
    black = i > 5 && isBlack(view_->grabScreen(width, height));
  }
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(saver->running()) << "the saver survives the plug-in";
  EXPECT_TRUE(view_->windowExists(*window)) << "the screen stays covered";
  EXPECT_TRUE(isBlack(view_->grabScreen(width, height)));
  view_->pressKey(0);
  const ProgramResult ended = saver->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_NE(ended.output.find("\"Crash In Frame 10\" "), std::string::npos) << ended.output;
  EXPECT_NE(ended.output.find("goes on black"), std::string::npos) << ended.output;
}

// The shuffle on, every minute: a key during the cross-fade (two plug-ins drawing, the screen a
// mix of their colours) ends the saver as quickly as at any other time.
TEST_F(Saver, AKeyEndsTheSaverDuringAChangeOfPlugin) {
  const auto solid = [](const char* name) {
    return std::string(SOLID_PLUGIN_DIR) + "/" + name + "/" + name + ".svp";
  };
  const fs::path program = programWithPlugins(home_.path(), {solid("SolidRed"), solid("SolidBlue")});
  const fs::path file = program.parent_path() / "Plugins/Sonique Plugins/SolidRed.svp";
  writeSettings("ActivePlugin=SolidRed\nActivePluginFile=" + file.string() +
                "\nChange plugin=1\nChange every minutes=1\n");
  movePointer(10, 10);
  auto saver = std::make_unique<ChildProcess>(std::vector<std::string>{program.string(), "/s"},
                                              environment_);
  const auto window = view_->waitForWindow("FormMain", WindowLimit);
  ASSERT_TRUE(window) << saver->wait(1ms).output;
  constexpr uint32_t Red = 0xE01008, Blue = 0x2050F0;
  const auto centre = [&] {
    int width = 0, height = 0;
    const std::vector<uint32_t> screen = view_->grabScreen(width, height);
    return screen.empty() ? 0u : screen[size_t(height / 2) * width + width / 2] & 0xFFFFFF;
  };
  bool red = false, mixed = false;
  for (const auto until = std::chrono::steady_clock::now() + 3 * WindowLimit;
       !mixed && std::chrono::steady_clock::now() < until && saver->running();) {
    const uint32_t pixel = centre();
    red = red || pixel == Red;
    mixed = red && pixel != Red && pixel != Blue && pixel != 0;
    if (!mixed) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(mixed) << "no cross-fade seen after a minute: " << saver->wait(1ms).output;
  pressAKeyAndExpectAQuickEnd(*saver, *window);
}

}  // namespace
