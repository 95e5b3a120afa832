#pragma once
// Test support for the host's programs and windows: a private Xvfb server, a private PulseAudio
// server, child processes with a time limit, and looking at X windows.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host_testing {

using std::chrono::milliseconds;

// An Xvfb server on a display number it picks itself (-displayfd), 1280 x 1024 x 24 unless told
// otherwise, ready for connections once the constructor returns. Killed on destruction.
class XvfbServer {
 public:
  explicit XvfbServer(const std::vector<std::string>& screenArguments = {"-screen", "0",
                                                                         "1280x1024x24"});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A private sound server that speaks the PulseAudio protocol, from one of the scripts in
// host/audio/testing: start-test-pulse.sh (PulseAudio) or start-test-pipewire.sh (PipeWire with
// its PulseAudio server). `environment` holds PULSE_SERVER and PULSE_CLIENTCONFIG for clients.
// Stopped on destruction, with every process the script started.
class TestPulseServer {
 public:
  explicit TestPulseServer(const std::string& script);
  ~TestPulseServer();
  TestPulseServer(const TestPulseServer&) = delete;
  TestPulseServer& operator=(const TestPulseServer&) = delete;

  bool running() const { return !environment.empty(); }
  // The script found the server's programs missing (exit status 77): a test may skip.
  bool notInstalled() const { return notInstalled_; }
  // The script's output when the server did not start.
  const std::string& failure() const { return failure_; }
  // The folder holding the server's state (server.pid: the process clients talk to).
  const std::string& folder() const { return folder_; }
  std::map<std::string, std::string> environment;

 private:
  std::string script_;
  std::string folder_;
  bool notInstalled_ = false;
  std::string failure_;
};

// The environment of a program under test: the sound server's, the test display, and the
// configuration, cache and runtime folders inside `home`, so that the program reads and writes
// nothing of the user's and nothing another test uses.
std::map<std::string, std::string> programEnvironment(const TestPulseServer& pulse,
                                                      const XvfbServer& xvfb, const std::string& home);

struct ProgramResult {
  bool finished = false;  // false: still running at the time limit (then killed)
  int status = -1;        // exit status when it exited normally
  std::string output;     // stdout and stderr
  milliseconds elapsed{0};
};

// A program running with extra environment variables; its output goes to a file.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment);
  ~ChildProcess();  // kills it if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits until it ends or the limit passes (then it is killed).
  ProgramResult wait(milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::string outputFile_;
  std::chrono::steady_clock::time_point started_;
  std::optional<int> status_;
};

// Runs a program to its end (or the limit).
ProgramResult runProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         milliseconds limit);

struct WindowGeometry {
  int left = 0, top = 0, width = 0, height = 0;
};

// Looks at the windows of an X display.
class XDisplayView {
 public:
  explicit XDisplayView(const std::string& display);
  ~XDisplayView();
  XDisplayView(const XDisplayView&) = delete;
  XDisplayView& operator=(const XDisplayView&) = delete;

  bool open() const { return display_ != nullptr; }
  // The first top-level window with this title, waiting up to `limit` for it to be mapped.
  std::optional<unsigned long> waitForWindow(const std::string& title, milliseconds limit);
  bool windowExists(unsigned long window);
  // Waits up to `limit` for the window to go; returns how long it took (the limit when it stays).
  milliseconds waitForWindowGone(unsigned long window, milliseconds limit);
  std::optional<WindowGeometry> geometry(unsigned long window);
  // Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
  void requestClose(unsigned long window);
  // Presses and releases a key in the window.
  void pressKey(unsigned long window);
  // Every pixel of the screen as 0x00RRGGBB, row by row; width and height set.
  std::vector<uint32_t> grabScreen(int& width, int& height);

 private:
  void* display_ = nullptr;  // Display*
};

// Width and height stored in a PNG file's header, or nothing when it is no PNG.
std::optional<std::pair<int, int>> pngSize(const std::string& file);

// A fresh temporary folder, removed on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace host_testing
