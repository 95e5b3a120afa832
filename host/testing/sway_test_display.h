#pragma once
// A private headless sway (wlroots' headless backend, software rendering) for tests of the
// programs as Wayland clients: its own runtime folder, outputs of the test's choosing, pictures
// of an output through grim, and a virtual pointer and keyboard that stay plugged in for the
// server's life.
//
// sway refuses to run as root: a test running as root starts it as "nobody", in a runtime
// folder owned by nobody that root's clients can still reach; otherwise it runs as the test's
// user. Clients connect through the socket's full path (WAYLAND_DISPLAY), so they keep runtime
// folders of their own.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host_testing {

using std::chrono::milliseconds;

struct OutputPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
};

class SwayServer {
 public:
  // The first output has this size; further ones come from addOutput.
  explicit SwayServer(int width = 1280, int height = 720);
  ~SwayServer();
  SwayServer(const SwayServer&) = delete;
  SwayServer& operator=(const SwayServer&) = delete;

  bool running() const { return !socket_.empty(); }
  // Why the server did not start (its log).
  const std::string& failure() const { return failure_; }
  // WAYLAND_DISPLAY (the socket's path) and SWAYSOCK for clients.
  std::map<std::string, std::string> environment() const;

  // A second (third, ...) output, right of the others; waits until sway lists it. Its name, or
  // nothing when sway did not make one.
  std::optional<std::string> addOutput(int width, int height);
  std::vector<std::string> outputNames();
  // What the output shows now (empty pixels when grim failed).
  OutputPicture grab(const std::string& output);

  // Presses and releases a key (an xkb key name: "space", "Right") with wtype, as a key of the
  // user's reaches the focused window. wtype brings a keyboard of its own and takes it away
  // again: the seat then goes back to the keyboard that stays plugged in, otherwise it would
  // be left with none, and clients that start later get modifiers before any keymap.
  bool pressKey(const std::string& key);

  // Moves the pointer by this many pixels (one motion event) and waits until sway has taken it.
  bool movePointer(int dx, int dy);

  // A sway command or query through swaymsg: its output, nullopt when swaymsg failed.
  std::optional<std::string> message(const std::vector<std::string>& arguments);

 private:
  bool connectDevices();

  pid_t pid_ = -1;
  std::string folder_;
  std::string socket_;
  std::string ipc_;
  std::string failure_;
  // Our own Wayland connection holding the virtual devices (opaque here: wayland-client types).
  struct Devices;
  Devices* devices_ = nullptr;
};

}  // namespace host_testing
