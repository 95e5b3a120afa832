/*
 * Gives tests a private display and sound server, runs programs against them and inspects the
 * windows that appear. The servers start in their constructors and stop in their destructors;
 * programEnvironment combines their addresses with folders under a test's home, and ChildProcess
 * lays that map over the inherited environment. XDisplayView is a separate X client that polls the
 * same display. Most failures to start are not thrown but left in the object's state, so a test
 * should check running() or open() before relying on it.
 */
#include "x_test_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace host_testing {

namespace {

constexpr milliseconds PollInterval{20};

// The pointers borrow the strings' storage, so `arguments` must outlive the result and stay
// unchanged. The closing null is how exec-style calls find the end of the list.
std::vector<char*> argumentPointers(const std::vector<std::string>& arguments) {
  std::vector<char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// This process's environment with `extra` set over it.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
  // A map leaves one entry per name, so an override replaces the inherited value instead of adding
  // a duplicate. Splitting at the first '=' keeps later ones in the value: A=b=c gives A and b=c.
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : extra) merged[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
  return result;
}

// The header stores the connection as void*, which keeps Xlib's macros out of the files that
// include it.
Display* xDisplay(void* display) { return static_cast<Display*>(display); }

std::optional<std::string> windowTitle(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    std::string title = name;
    XFree(name);
    return title;
  }
  return std::nullopt;
}

// Searches depth first, testing each child before its descendants. It must go below the top level
// because a window manager may wrap a program's window in a frame of its own.
std::optional<Window> findTitled(Display* display, Window parent, const std::string& title) {
  Window root = 0, parentOut = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // A window can vanish between being listed and being queried; the query then fails and that
  // branch counts as holding no match.
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // An untitled window gives nullopt, which equals no string, not even an empty one. A titled
    // window that is not yet viewable is passed over, and the search goes on.
    if (windowTitle(display, children[i]) == title &&
        XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      found = children[i];
    if (!found) found = findTitled(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// Xlib's default handler ends the process on a protocol error. Returning instead lets the failed
// call report zero, which the window checks here depend on.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Starts the server and waits for it to report its display number through a pipe. If any step
// fails, display_ stays empty and running() is false.
XvfbServer::XvfbServer(const std::vector<std::string>& screenArguments) {
  int ready[2];
  if (pipe(ready) != 0) return;
  // The child inherits the pipe's write end under the same descriptor number, so that number can
  // be passed as text.
  std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(ready[1]),
                                        "-nolisten", "tcp"};
  arguments.insert(arguments.end(), screenArguments.begin(), screenArguments.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = argumentPointers(arguments);
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed before reading. Otherwise a server that dies
  // early would never produce end of file, and the loop would sit out its full timeout.
  close(ready[1]);
  // Xvfb writes its display number once it accepts connections.
  pollfd wait{ready[0], POLLIN, 0};
  std::string number;
  // Each byte may take up to 20 seconds to arrive. Reading stops at the newline or at end of file,
  // so "99" and a newline become ":99".
  while (pid_ > 0 && poll(&wait, 1, 20000) > 0) {
    char c;
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  // The guard matters beyond tidiness: kill with a pid of -1 would signal every process this user
  // may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

// Runs the script's start command and takes the client settings from what it prints. `environment`
// is filled only on success, which is what running() tests.
TestPulseServer::TestPulseServer(const std::string& script) : script_(script) {
  std::string pattern = (fs::temp_directory_path() / "kelvara-pulse-XXXXXX").string();
  folder_ = mkdtemp(pattern.data());
  const std::string command =
      script_ + " start '" + folder_ + "' " + std::to_string(getpid()) + " 2>&1";
  FILE* output = popen(command.c_str(), "r");
  if (!output) return;
  std::string text;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, output)) text += buffer;
  const int status = pclose(output);
  if (status != 0) {
    // Status 77 is kept apart from other failures and prints nothing, so that a test can skip
    // quietly.
    notInstalled_ = WIFEXITED(status) && WEXITSTATUS(status) == 77;
    failure_ = text;
    if (!notInstalled_) std::fprintf(stderr, "test sound server did not start:\n%s\n", text.c_str());
    return;
  }
  // Lines of the form: export NAME='value'
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (line.rfind("export ", 0) != 0 || equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    // Strips the surrounding quotes. For export A='b=c' the first '=' is at index 8, so the name
    // is the one character from index 7 and the value becomes b=c.
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    environment[line.substr(7, equals - 7)] = value;
  }
}

TestPulseServer::~TestPulseServer() {
  const std::string command = script_ + " stop '" + folder_ + "' >/dev/null 2>&1";
  // The folder is removed here only when the stop command reports failure; otherwise it is left to
  // the script.
  if (std::system(command.c_str()) != 0) fs::remove_all(folder_);
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment) {
  // The process id and this object's address together keep the file names of children alive at the
  // same time apart.
  outputFile_ = (fs::temp_directory_path() / ("kelvara-child-" + std::to_string(getpid()) + "-" +
                                               std::to_string(reinterpret_cast<uintptr_t>(this))))
                    .string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // Must follow the opening of descriptor 1. Sharing one open file gives both streams a single
  // write position, so neither overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv = argumentPointers(arguments);
  // Kept in a named variable because envp points into these strings until the spawn call returns.
  const std::vector<std::string> env = environmentWith(environment);
  std::vector<char*> envp = argumentPointers(env);
  started_ = std::chrono::steady_clock::now();
  // posix_spawn does no PATH search, so the first argument must be present and be a path to the
  // program.
  if (posix_spawn(&pid_, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  // running() also collects a child that has already ended, so the kill goes to a process id that
  // has not been released for reuse.
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove(outputFile_, ignored);
}

// Polls without blocking. An exit status can be collected just once, so it is stored in status_,
// and later calls answer from there.
bool ChildProcess::running() {
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

ProgramResult ChildProcess::wait(milliseconds limit) {
  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(PollInterval);
  // Asked again after the loop, so a child that ended during the last sleep counts as finished,
  // not as timed out.
  if (running()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = status;
  } else if (status_) {
    result.finished = true;
    // Death by a signal is reported the way shells do it: 128 plus the signal number, so signal 11
    // gives 139.
    result.status = WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
  }
  // Counted from the spawn, not from the call to wait.
  result.elapsed =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started_);
  std::ifstream output(outputFile_);
  std::ostringstream text;
  text << output.rdbuf();
  result.output = text.str();
  return result;
}

ProgramResult runProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         milliseconds limit) {
  ChildProcess child(arguments, environment);
  return child.wait(limit);
}

XDisplayView::XDisplayView(const std::string& display) {
  // A failed connection leaves null, which open() reports. The error handler set next applies to
  // the whole process, not just to this connection.
  display_ = XOpenDisplay(display.c_str());
  // Windows of the program under test come and go: a vanished window is no failure here.
  XSetErrorHandler(ignoreXErrors);
}

XDisplayView::~XDisplayView() {
  if (display_) XCloseDisplay(xDisplay(display_));
}

std::optional<unsigned long> XDisplayView::waitForWindow(const std::string& title,
                                                         milliseconds limit) {
  if (!display_) return std::nullopt;
  Display* display = xDisplay(display_);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The tree is searched at least once, even with a limit of zero.
  do {
    XSync(display, False);
    if (auto found = findTitled(display, DefaultRootWindow(display), title)) return *found;
    std::this_thread::sleep_for(PollInterval);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

// A vanished window makes the query fail with a protocol error, so the answer depends on the
// handler installed by the constructor.
bool XDisplayView::windowExists(unsigned long window) {
  XWindowAttributes attributes;
  return display_ && XGetWindowAttributes(xDisplay(display_), window, &attributes) != 0;
}

std::map<std::string, std::string> programEnvironment(const TestPulseServer& pulse,
                                                      const XvfbServer& xvfb, const std::string& home) {
  std::map<std::string, std::string> environment = pulse.environment;
  environment["DISPLAY"] = xvfb.display();
  // Set to empty instead of being left out, because environmentWith can override an inherited
  // variable but not remove it.
  environment["WAYLAND_DISPLAY"] = "";
  environment["XDG_CONFIG_HOME"] = home + "/config";
  environment["XDG_CACHE_HOME"] = home + "/cache";
  environment["XDG_RUNTIME_DIR"] = home;  // a lock of the test's own
  environment["NO_AT_BRIDGE"] = "1";      // no accessibility bus on a test display
  return environment;
}

milliseconds XDisplayView::waitForWindowGone(unsigned long window, milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  // Polled often: callers time how quickly a program's window goes.
  while (windowExists(window) && std::chrono::steady_clock::now() - start < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

std::optional<WindowGeometry> XDisplayView::geometry(unsigned long window) {
  Display* display = xDisplay(display_);
  XWindowAttributes attributes;
  if (!display || !XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  Window child = 0;
  int left = 0, top = 0;
  // The attributes give a position relative to the parent window. Translating the window's own
  // (0,0) to the root gives its place on the screen.
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &left, &top, &child);
  return WindowGeometry{left, top, attributes.width, attributes.height};
}

void XDisplayView::requestClose(unsigned long window) {
  Display* display = xDisplay(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window, which then
  // decides whether to close.
  XSendEvent(display, window, False, NoEventMask, &event);
  // Requests wait in Xlib's buffer; without the flush the program might not see this one until
  // some later call.
  XFlush(display);
}

void XDisplayView::pressKey(unsigned long window) {
  Display* display = xDisplay(display_);
  (void)window;  // keys go to the window under the pointer: the saver covers the screen
  const KeyCode key = XKeysymToKeycode(display, XK_space);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  XFlush(display);
}

// The pixel at (x, y) ends up at index y * width + x. If the grab fails the result is empty,
// though width and height are already set.
std::vector<uint32_t> XDisplayView::grabScreen(int& width, int& height) {
  Display* display = xDisplay(display_);
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  width = attributes.width;
  height = attributes.height;
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  // XGetPixel hides the image's byte order and row padding, and the mask drops whatever lies above
  // the 24 colour bits.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

std::optional<std::pair<int, int>> pngSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // 24 bytes reach just past the height: signature at 0, chunk length at 8, chunk type at 12,
  // width at 16, height at 20.
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(header, signature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
    return std::nullopt;
  // PNG stores numbers with the high byte first: 00 00 05 00 is 1280. Widening before the shift
  // keeps a high first byte from overflowing int.
  auto word = [&](int at) {
    return static_cast<int>((uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) |
                            (uint32_t{header[at + 2]} << 8) | header[at + 3]);
  };
  return std::make_pair(word(16), word(20));
}

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "kelvara-test-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
}

TempFolder::~TempFolder() {
  // The error_code overload is used because an exception leaving a destructor would end the test
  // program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace host_testing
