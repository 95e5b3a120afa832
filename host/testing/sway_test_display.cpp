/*
 * Starts a headless sway in a fresh temporary folder and drives it from outside. The constructor
 * writes the config, spawns the server, polls the folder for its two sockets and then opens a
 * Wayland connection with one virtual pointer and one virtual keyboard; socket_ keeps its value
 * only if all of that worked, so it doubles as the running flag. Queries, pictures and key presses
 * go through short-lived helper programs given environment(), while pointer motion and modifier
 * changes use the held connection. The destructor drops that connection before it stops the server
 * and removes the folder.
 */
#include "sway_test_display.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/mman.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <sstream>
#include <thread>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "virtual-pointer-unstable-v1-client-protocol.h"
#include "x_test_display.h"

namespace fs = std::filesystem;

namespace host_testing {

namespace {

// Applied separately to the server's start, to each helper program and to the wait for a new
// output, so one addOutput call can take longer than this in total.
constexpr milliseconds StartLimit{60000};  // generous: a sanitizer build on a loaded machine
constexpr milliseconds PollInterval{20};
// Serves as both user and group id in chown, while setpriv switches by name. The user must be the
// same one, or sway is shut out of its 0700 folder.
constexpr uid_t NobodyId = 65534;

// The first entry of `folder` that starts with `prefix` and is a socket.
std::string findSocket(const std::string& folder, const std::string& prefix) {
  // With an error code, a folder that cannot be opened gives an empty loop and so an empty path
  // rather than an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // rfind from position 0 matches only at the start of the name. The socket test passes over the
    // lock file that libwayland keeps beside its socket, such as wayland-1.lock next to wayland-1.
    if (name.rfind(prefix, 0) == 0 && entry.is_socket(error)) return entry.path().string();
  }
  return {};
}

// A file that cannot be opened reads as empty text.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A binary PPM (P6, maxval 255) as grim writes it.
OutputPicture readPpm(const std::string& path) {
  OutputPicture picture;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();  // the one white-space character before the samples
  // The picture's fields are set only once all samples have been read, so every early return hands
  // back an empty 0 x 0 picture.
  if (!in || magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return picture;
  // Three bytes per pixel: 1280 x 720 needs 2,764,800. The cast comes first so that the whole
  // product is computed in size_t.
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  if (!in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size())))
    return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  // Samples come as red, green, blue: the bytes 0x12, 0x34, 0x56 become 0x00123456.
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = (uint32_t{samples[3 * i]} << 16) | (uint32_t{samples[3 * i + 1]} << 8) |
                        samples[3 * i + 2];
  return picture;
}

bool sendDefaultKeymap(zwp_virtual_keyboard_v1* keyboard) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return false;
  // Null names select xkbcommon's default layout, which XKB_DEFAULT_ variables in the test's own
  // environment can change.
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  bool sent = false;
  if (text) {
    const size_t size = std::strlen(text) + 1;  // the compositor reads the closing NUL too
    const int file = memfd_create("kelvara-test-keymap", MFD_CLOEXEC);
    // A partial write counts as failure, since the compositor would map a cut-off keymap.
    if (file >= 0 && write(file, text, size) == static_cast<ssize_t>(size)) {
      zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                     static_cast<uint32_t>(size));
      // Only queued so far; the roundtrip at the end of connectDevices sends it and brings back
      // any protocol error.
      sent = true;
    }
    // libwayland duplicates a descriptor when it queues the request, so ours can be closed before
    // anything is flushed.
    if (file >= 0) close(file);
    std::free(text);
  }
  if (keymap) xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return sent;
}

}  // namespace

// Each member stays null until it is bound or created, so the destructor can clean up after a
// connectDevices that stopped halfway.
struct SwayServer::Devices {
  wl_display* display = nullptr;
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
  zwlr_virtual_pointer_v1* pointer = nullptr;
  zwp_virtual_keyboard_v1* keyboard = nullptr;

  ~Devices() {
    // The devices go before their managers, and the connection last because every proxy belongs to
    // it.
    if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
    if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
    if (pointers) zwlr_virtual_pointer_manager_v1_destroy(pointers);
    if (keyboards) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboards));
    if (seat) wl_seat_destroy(seat);
    if (display) wl_display_disconnect(display);
  }

  // Runs once for each global the compositor announces, during the first roundtrip in
  // connectDevices.
  static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
    auto* devices = static_cast<Devices*>(data);
    auto bind = [&](const wl_interface* wanted) {
      return std::strcmp(interface, wanted->name) == 0 ? wl_registry_bind(registry, name, wanted, 1)
                                                       : nullptr;
    };
    if (void* seat = bind(&wl_seat_interface); seat && !devices->seat)
      devices->seat = static_cast<wl_seat*>(seat);
    if (void* manager = bind(&zwlr_virtual_pointer_manager_v1_interface))
      devices->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(manager);
    if (void* manager = bind(&zwp_virtual_keyboard_manager_v1_interface))
      devices->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(manager);
  }
  static void onGlobalRemove(void*, wl_registry*, uint32_t) {}
};

SwayServer::SwayServer(int width, int height) {
  std::string pattern = (fs::temp_directory_path() / "kelvara-sway-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern then holds the real path. On failure nothing has
  // been started and folder_ stays empty, which keeps the destructor from removing anything.
  if (!mkdtemp(pattern.data())) return;
  folder_ = pattern;
  const bool asRoot = geteuid() == 0;
  const std::string config = folder_ + "/config";
  // The unnamed stream closes at the end of the statement, so the file is complete before sway
  // starts. The first output sits at 0 0 because addOutput places later ones by adding up widths
  // from there.
  std::ofstream(config) << "output HEADLESS-1 resolution " << width << "x" << height
                        << " position 0 0\n"
                        << "default_border none\n"
                        << "focus_follows_mouse no\n";
  if (asRoot) {
    // The server's folder and everything in it belong to the user it runs as.
    chown(folder_.c_str(), NobodyId, NobodyId);
    chown(config.c_str(), NobodyId, NobodyId);
  }
  chmod(folder_.c_str(), 0700);

  std::vector<std::string> arguments;
  // setpriv replaces itself with sway, so pid_ is sway's own process in both cases and the signal
  // and waitpid calls reach it.
  if (asRoot)
    arguments = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  arguments.insert(arguments.end(), {"/usr/bin/sway", "--config", config});
  // A clean environment: no DISPLAY or WAYLAND_DISPLAY to nest into, nothing of the user's.
  const std::vector<std::string> environment = {
      "PATH=/usr/bin:/bin", "HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_,
      "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};
  // The pointers refer to the strings' own storage: arguments and environment must not change
  // until posix_spawn has returned.
  std::vector<char*> argv, envp;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string log = folder_ + "/sway.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // posix_spawn does not search PATH, hence the full program paths. After a failure pid_ is set to
  // -1, which skips the wait below and the kill in the destructor.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);

  // Ready once both sockets exist and a client gets through.
  const auto deadline = std::chrono::steady_clock::now() + StartLimit;
  std::string socket;
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    // A server that has exited is reaped here. pid_ must then be forgotten, as the system may give
    // the number to another process that the destructor would signal.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    socket = findSocket(folder_, "wayland-");
    ipc_ = findSocket(folder_, "sway-ipc.");
    if (!socket.empty() && !ipc_.empty()) break;
    std::this_thread::sleep_for(PollInterval);
  }
  if (!socket.empty() && !ipc_.empty()) {
    socket_ = socket;
    // Clearing socket_ makes running() false, but the server process lives on until the destructor
    // stops it.
    if (!connectDevices()) socket_.clear();
  }
  // Covers a failed spawn, an early exit, the time limit and a failed connection alike. The log
  // has to be read now because it goes away with the folder.
  if (socket_.empty()) failure_ = "sway did not start:\n" + readFile(log);
}

SwayServer::~SwayServer() {
  delete devices_;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Blocks until sway has ended, so no zombie remains and the server no longer writes into the
    // folder being removed.
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

bool SwayServer::connectDevices() {
  devices_ = new Devices;
  devices_->display = wl_display_connect(socket_.c_str());
  if (!devices_->display) return false;
  static const wl_registry_listener listener = {Devices::onGlobal, Devices::onGlobalRemove};
  wl_registry* registry = wl_display_get_registry(devices_->display);
  wl_registry_add_listener(registry, &listener, devices_);
  // The compositor announces its globals before it answers the sync, so after this one roundtrip
  // seat and managers are either bound or not offered.
  wl_display_roundtrip(devices_->display);
  wl_registry_destroy(registry);
  if (!devices_->seat || !devices_->pointers || !devices_->keyboards) return false;
  // Plugged in for good: a seat that gains its keyboard or pointer only with each synthetic
  // event gives it to clients after the event has gone by.
  devices_->pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(devices_->pointers, devices_->seat);
  devices_->keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(devices_->keyboards, devices_->seat);
  // A keyboard without a keymap gets clients sent modifiers before any keymap, which SDL does
  // not survive: the default layout, as a real keyboard has one.
  if (!sendDefaultKeymap(devices_->keyboard)) return false;
  // Flushes the device requests and the keymap and waits for the server to handle them; a protocol
  // error gives a negative result.
  return wl_display_roundtrip(devices_->display) >= 0;
}

std::map<std::string, std::string> SwayServer::environment() const {
  return {{"WAYLAND_DISPLAY", socket_}, {"SWAYSOCK", ipc_}};
}

std::optional<std::string> SwayServer::message(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"/usr/bin/swaymsg", "-s", ipc_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ProgramResult result = runProgram(command, environment(), StartLimit);
  // Running into the time limit and a non-zero exit status both give nullopt.
  if (!result.finished || result.status != 0) return std::nullopt;
  return result.output;
}

std::vector<std::string> SwayServer::outputNames() {
  std::vector<std::string> names;
  const auto outputs = message({"-t", "get_outputs", "-r"});
  if (!outputs) return names;
  // Only outputs have a "name" in swaymsg's answer (modes have none).
  const std::string key = "\"name\": \"";
  // The key ends with the value's opening quote: from "name": "HEADLESS-1" the step past the key
  // lands on H and the next quote ends the name. The key also contains the blank after the colon,
  // so it relies on swaymsg's spacing.
  for (size_t at = outputs->find(key); at != std::string::npos; at = outputs->find(key, at)) {
    at += key.size();
    const size_t end = outputs->find('"', at);
    if (end == std::string::npos) break;
    names.push_back(outputs->substr(at, end - at));
  }
  return names;
}

std::optional<std::string> SwayServer::addOutput(int width, int height) {
  const std::vector<std::string> before = outputNames();
  int left = 0;
  for (const std::string& output : before) {
    // The names carry no sizes, so each width is taken from a picture: outputs 1280 and 800 wide
    // put the new one at x = 2080.
    const OutputPicture picture = grab(output);
    left += picture.width;
  }
  if (!message({"create_output"})) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + StartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& output : outputNames()) {
      // The new output is recognised as the name that was not listed before create_output, so no
      // naming scheme is assumed.
      if (std::find(before.begin(), before.end(), output) != before.end()) continue;
      if (!message({"output", output, "resolution", std::to_string(width) + "x" + std::to_string(height),
                    "position", std::to_string(left), "0"}))
        return std::nullopt;
      return output;
    }
    std::this_thread::sleep_for(PollInterval);
  }
  return std::nullopt;
}

OutputPicture SwayServer::grab(const std::string& output) {
  const std::string file = folder_ + "/grab-" + output + ".ppm";
  const ProgramResult grabbed =
      runProgram({"/usr/bin/grim", "-t", "ppm", "-o", output, file}, environment(), StartLimit);
  if (!grabbed.finished || grabbed.status != 0) return {};
  OutputPicture picture = readPpm(file);
  std::error_code ignored;
  fs::remove(file, ignored);
  return picture;
}

bool SwayServer::pressKey(const std::string& key) {
  const ProgramResult sent = runProgram({"/usr/bin/wtype", "-k", key}, environment(), StartLimit);
  if (!sent.finished || sent.status != 0 || !devices_ || !devices_->keyboard) return false;
  // A change of a keyboard's modifiers makes it the seat's keyboard again (an unchanged state
  // is no event): Shift down and up.
  zwp_virtual_keyboard_v1_modifiers(devices_->keyboard, 1, 0, 0, 0);
  // The values are depressed, latched, locked and group. This second call clears the Shift bit
  // again, so no modifier stays held for later keys.
  zwp_virtual_keyboard_v1_modifiers(devices_->keyboard, 0, 0, 0, 0);
  return wl_display_roundtrip(devices_->display) >= 0;
}

bool SwayServer::movePointer(int dx, int dy) {
  if (!devices_ || !devices_->pointer) return false;
  const auto now = std::chrono::duration_cast<milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The time is in milliseconds and wraps at 32 bits. Distances are 24.8 fixed point: 10 pixels
  // are sent as 2560.
  zwlr_virtual_pointer_v1_motion(devices_->pointer, static_cast<uint32_t>(now.count()),
                                 wl_fixed_from_int(dx), wl_fixed_from_int(dy));
  // A frame closes the group of pointer events that belong together; the motion is not complete
  // without it.
  zwlr_virtual_pointer_v1_frame(devices_->pointer);
  return wl_display_roundtrip(devices_->display) >= 0;
}

}  // namespace host_testing
