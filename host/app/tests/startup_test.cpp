// Start-up pieces without a display: the switch table, the instance lock, opening the audio
// library, the monitor plan.
#include "startup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_capture_backend.h"
#include "screen_layout.h"
#include "x_test_display.h"

namespace {

using host::ProgramMode;

// Each row pins one rule of the parse. The first argument alone decides, so "/C" followed by "/s"
// stays Settings. The letter after the slash counts in either case and what follows it is ignored,
// so "/save" is Saver. A dash, a bare letter or a lone slash is no switch and falls back to
// Settings.
TEST(Startup, SwitchTable) {
  struct Case {
    std::vector<const char*> arguments;
    ProgramMode mode;
  };
  const Case cases[] = {
      {{}, ProgramMode::Settings},
      {{"/s"}, ProgramMode::Saver},
      {{"/S"}, ProgramMode::Saver},
      {{"/save"}, ProgramMode::Saver},
      {{"/c"}, ProgramMode::Settings},
      {{"/c:1234"}, ProgramMode::Settings},
      {{"/C", "/s"}, ProgramMode::Settings},
      {{"/p", "1234"}, ProgramMode::Preview},
      {{"/P"}, ProgramMode::Preview},
      {{"-s"}, ProgramMode::Settings},
      {{"s"}, ProgramMode::Settings},
      {{"/"}, ProgramMode::Settings},
      {{""}, ProgramMode::Settings},
      {{"/x", "/s"}, ProgramMode::Settings},
  };
  for (const Case& c : cases) {
    // argv[0] is the program's name, so a row's arguments start at index 1. The vector has no
    // closing null pointer, so the parser must stop at argc.
    std::vector<const char*> argv = {"ssKelvara"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    // The quotes keep an empty argument visible in a failure message: {""} prints '' where {}
    // prints nothing.
    for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
    EXPECT_EQ(host::modeFromCommandLine(static_cast<int>(argv.size()), argv.data()), c.mode)
        << shown;
  }
}

// XScreenSaver's conventions: -root, -window-id ID, $XSCREENSAVER_WINDOW, --plugin NAME.
TEST(Startup, HackModeArguments) {
  struct Case {
    std::vector<const char*> arguments;
    const char* environment;  // $XSCREENSAVER_WINDOW or null
    ProgramMode mode;
    // No value stands for the root window, as in the plain "-root" row.
    std::optional<unsigned long> window;
    std::string plugin;
    bool error;
  };
  // The rows also fix who wins: -window-id beats the environment (0x1A00003 over "77"), while the
  // environment beats -root ("0x2a" gives 42). An empty variable counts as unset. Window ids must
  // fit 32 bits, so 0x100000000, one past the largest, is an error, and so is 0.
  const Case cases[] = {
      {{"-root"}, nullptr, ProgramMode::Hack, std::nullopt, "", false},
      {{"--root"}, "0x2a", ProgramMode::Hack, 42, "", false},
      {{"-window-id", "12345"}, nullptr, ProgramMode::Hack, 12345, "", false},
      {{"--window-id", "0x1A00003", "--plugin", "Grambel"}, "77", ProgramMode::Hack, 0x1A00003, "Grambel", false},
      {{"--plugin", "Quenby", "-root"}, nullptr, ProgramMode::Hack, std::nullopt, "Quenby", false},
      {{}, "0x400001", ProgramMode::Hack, 0x400001, "", false},
      {{"--plugin", "Tavrix"}, "4194305", ProgramMode::Hack, 4194305, "Tavrix", false},
      {{"/s"}, "0x400001", ProgramMode::Saver, std::nullopt, "", false},  // a switch wins
      {{"/c"}, "0x400001", ProgramMode::Settings, std::nullopt, "", false},
      {{}, "", ProgramMode::Settings, std::nullopt, "", false},
      // Bad input: one line and status 1, never another mode.
      {{"-window-id"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"-window-id", "abc"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"-window-id", "0"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"-window-id", "0x"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"-window-id", "-5"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"-window-id", "12x"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"-window-id", "0x100000000"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"-window-id", "99999999999"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"-root", "--fps"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"--plugin"}, nullptr, ProgramMode::Hack, std::nullopt, "", true},
      {{"--plugin", "Grambel"}, nullptr, ProgramMode::Hack, std::nullopt, "Grambel", true},
      {{"-root"}, "junk", ProgramMode::Hack, std::nullopt, "", true},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"ssKelvara"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
    // The null check comes first because building a std::string from a null pointer is undefined.
    shown += c.environment ? std::string(" XSCREENSAVER_WINDOW=") + c.environment : "";
    const host::CommandLine line =
        host::parseCommandLine(static_cast<int>(argv.size()), argv.data(), c.environment);
    // The mode is compared in error rows too: bad hack arguments must still report Hack.
    EXPECT_EQ(line.mode, c.mode) << shown;
    EXPECT_EQ(!line.error.empty(), c.error) << shown << ": " << line.error;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << shown;
    // After an error the window and plug-in are not compared, so the values in those rows carry no
    // meaning.
    if (c.error) continue;
    EXPECT_EQ(line.hack.windowId, c.window) << shown;
    EXPECT_EQ(line.hack.plugin, c.plugin) << shown;
  }
}

// Saves XDG_RUNTIME_DIR before each test and puts it back afterwards, since the tests change it
// for the whole process.
class InstanceLockTest : public ::testing::Test {
 protected:
  InstanceLockTest() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_ = runtime;
  }
  ~InstanceLockTest() override {
    if (saved_) {
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // Empty optional means the variable was not set at all; the destructor then unsets it instead of
  // leaving an empty string, which is a different state. It holds a copy because setenv may
  // invalidate the pointer getenv returned.
  std::optional<std::string> saved_;
};

TEST_F(InstanceLockTest, OnlyOneHolderAtATime) {
  host_testing::TempFolder runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_EQ(host::InstanceLock::lockPath(), runtime.path() + "/Kelvara.lock");
  {
    // The inner scope destroys the first lock before the last acquire. Both locks live in one
    // process, so the lock must also exclude a second holder there, which POSIX fcntl record locks
    // would not do.
    host::InstanceLock first;
    ASSERT_TRUE(first.acquire());
    host::InstanceLock second;
    EXPECT_FALSE(second.acquire());
  }
  host::InstanceLock afterwards;
  EXPECT_TRUE(afterwards.acquire()) << "the lock ends with its holder";
}

// An empty, a relative and a missing runtime folder must each be turned down. The user id keeps
// users who share a temporary folder apart: user 1000 gets "/Kelvara-1000.lock".
TEST_F(InstanceLockTest, FallsBackToTheTemporaryFolderWithTheUserId) {
  for (const char* runtime : {"", "relative/path", "/nonexistent/runtime"}) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    const std::string path = host::InstanceLock::lockPath();
    EXPECT_NE(path.find("/Kelvara-" + std::to_string(getuid()) + ".lock"), std::string::npos)
        << runtime << " -> " << path;
    EXPECT_EQ(path.front(), '/');
  }
}

class OpenAudio : public ::testing::Test {
 protected:
  OpenAudio() : use_(fake_) {
    fake_.recordDevices = {{"Microphone", {{"Front", true}}}};
  }
  // Must stay declared before use_, which is built from it: members are constructed in this order
  // and destroyed in reverse.
  audio::FakeCaptureBackend fake_;
  audio::ScopedBackend use_;
};

TEST_F(OpenAudio, OpensOutputThenDefaultRecording) {
  EXPECT_EQ(host::openAudioLibrary(BASS_GetVersion()), "");
  EXPECT_TRUE(fake_.outputOpen());
  EXPECT_TRUE(fake_.recordOpen());
  // Exactly one recording device is opened, and -1 is BASS's number for the default one.
  EXPECT_EQ(fake_.recordInitCalls, (std::vector<int>{-1}));
}

TEST_F(OpenAudio, WrongVersionOpensNothing) {
  // The high half must be 0x0204. The last value has 0x0204 in its low half, so it fails as well.
  for (uint32_t version : {0x02030000u, 0x02050000u, 0x03040000u, 0x00000204u}) {
    EXPECT_EQ(host::openAudioLibrary(version), "An incorrect version of BASS.DLL was loaded")
        << std::hex << version;
  }
  // Has to come before the next call, which is accepted and so adds calls to the log.
  EXPECT_TRUE(fake_.calls.empty());
  EXPECT_EQ(host::openAudioLibrary(0x0204FFFFu), "") << "only the high 16 bits count";
}

TEST_F(OpenAudio, NoServerOrNoSourceClosesBothAgain) {
  struct Case {
    const char* name;
    bool server;
    bool sources;
  };
  // The order of the rows matters: "no source" empties the device list and nothing refills it, so
  // it must run last.
  for (const Case& c : {Case{"no server", false, true}, Case{"no source", true, false}}) {
    fake_.serverRunning = c.server;
    if (!c.sources) fake_.recordDevices.clear();
    // Drops the previous row's calls, so the checks on the end of the log see this row's alone.
    fake_.calls.clear();
    EXPECT_EQ(host::openAudioLibrary(BASS_GetVersion()), "Cannot start default recording device!")
        << c.name;
    EXPECT_FALSE(fake_.outputOpen()) << c.name;
    EXPECT_FALSE(fake_.recordOpen()) << c.name;
    // Stops the test here on a short log; otherwise size() - 2 would wrap around and index out of
    // bounds.
    ASSERT_GE(fake_.calls.size(), 2u) << c.name;
    // Recording is released before the output, in both failure cases.
    EXPECT_EQ(fake_.calls[fake_.calls.size() - 2], "BASS_RecordFree") << c.name;
    EXPECT_EQ(fake_.calls.back(), "BASS_Free") << c.name;
  }
}

// --cycle SECONDS: hack mode's period of changes, 0 for none; a bad number is one line.
TEST(Startup, HackModeCycle) {
  struct Case {
    std::vector<const char*> arguments;
    std::optional<double> seconds;
    bool error;
  };
  // The range is 0 to 86400, both ends included. "nan" needs its own row because it compares false
  // with both limits, so a plain check for too small or too large would let it pass.
  const Case cases[] = {
      {{"-root"}, std::nullopt, false},
      {{"-root", "--cycle", "30"}, 30, false},
      {{"-cycle", "2.5", "-root"}, 2.5, false},
      {{"-root", "--cycle", "0"}, 0, false},
      {{"-root", "--cycle", "86400"}, 86400, false},
      {{"-root", "--cycle", "86401"}, std::nullopt, true},
      {{"-root", "--cycle", "-1"}, std::nullopt, true},
      {{"-root", "--cycle", "nan"}, std::nullopt, true},
      {{"-root", "--cycle", "5s"}, std::nullopt, true},
      {{"-root", "--cycle"}, std::nullopt, true},
      {{"--cycle", "5"}, 5, true},  // hack mode without a window
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"ssKelvara"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
    // The null environment offers no window, which is why the row without -root is an error
    // although its number is good.
    const host::CommandLine line =
        host::parseCommandLine(static_cast<int>(argv.size()), argv.data(), nullptr);
    EXPECT_EQ(line.mode, ProgramMode::Hack) << shown;
    EXPECT_EQ(!line.error.empty(), c.error) << shown << ": " << line.error;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << shown;
    // An absent --cycle must stay apart from an explicit 0, so the optional itself is compared.
    if (!c.error) {
      EXPECT_EQ(line.hack.cycleSeconds, c.seconds) << shown;
    }
  }
}

TEST(ScreenLayout, SaverMonitorAndCovers) {
  struct Case {
    int displayNumber;
    bool blank;
    int monitors;
    host::SaverLayout layout;
  };
  // Each layout is the saver's monitor, then the monitors to cover. Valid numbers run from 0 to
  // monitors - 1, so display 2 of 2 falls back to 0 and covers 1. Without blanking the cover list
  // is empty, however many monitors there are.
  const Case cases[] = {
      {0, true, 1, {0, {}}},          // one monitor: no cover
      {0, true, 2, {0, {1}}},
      {1, true, 2, {1, {0}}},
      {2, true, 2, {0, {1}}},         // past the last monitor: monitor 0
      {-1, true, 3, {0, {1, 2}}},     // negative: monitor 0
      {1, true, 3, {1, {0, 2}}},      // covers in the system's order
      {2, false, 3, {2, {}}},
      {1000, false, 1, {0, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::planSaverScreens(c.displayNumber, c.blank, c.monitors), c.layout)
        << c.displayNumber << " of " << c.monitors << " blank " << c.blank;
  }
}

}  // namespace
