#pragma once
// A real media player for tests: a private session bus (dbus-daemon) and mpv with its MPRIS
// script playing a tagged song on it, with no sound output.
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "x_test_display.h"

namespace desktop_testing {

constexpr const char* MpvScript = "/usr/lib/mpv-mpris/mpris.so";

// Empty when mpv, its MPRIS script and dbus-daemon are installed; else why the test is skipped.
inline std::string missingPlayerPieces() {
  if (access(MpvScript, R_OK) != 0 || access("/usr/bin/mpv", X_OK) != 0 ||
      access("/usr/bin/dbus-daemon", X_OK) != 0)
    return "mpv, its MPRIS script or dbus-daemon is not installed";
  return {};
}

// A few seconds of a quiet tone with title and artist tags. Empty, or libsndfile's complaint.
inline std::string writeTaggedSong(const std::string& path, const std::string& title,
                                   const std::string& artist) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return sf_strerror(nullptr);
  sf_set_string(file, SF_STR_TITLE, title.c_str());
  sf_set_string(file, SF_STR_ARTIST, artist.c_str());
  std::vector<float> samples(2 * 44100 * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.1f * std::sin(i * 0.02f);
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
  sf_close(file);
  return {};
}

class PlayerOnPrivateBus {
 public:
  // Starts the bus in `folder` (which must exist); running() tells whether it came up.
  explicit PlayerOnPrivateBus(const std::filesystem::path& folder)
      : socket_(folder / "bus"), address_("unix:path=" + socket_.string()) {
    using namespace std::chrono_literals;
    bus_ = std::make_unique<host_testing::ChildProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=" + address_},
        std::map<std::string, std::string>{});
    for (int i = 0; i < 200 && !std::filesystem::exists(socket_); ++i)
      std::this_thread::sleep_for(10ms);
  }
  ~PlayerOnPrivateBus() {
    player_.reset();
    bus_.reset();
  }

  bool running() const { return std::filesystem::exists(socket_); }
  // DBUS_SESSION_BUS_ADDRESS for clients of this bus.
  const std::string& address() const { return address_; }

  // Plays `song` in a loop until stop() (or destruction).
  void play(const std::string& song) {
    player_ = std::make_unique<host_testing::ChildProcess>(
        std::vector<std::string>{"/usr/bin/mpv", "--no-config", "--no-terminal", "--ao=null",
                                 "--vo=null", "--loop-file=inf",
                                 std::string("--script=") + MpvScript, song},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", address_}});
  }
  void stop() { player_.reset(); }

 private:
  std::filesystem::path socket_;
  std::string address_;
  std::unique_ptr<host_testing::ChildProcess> bus_, player_;
};

}  // namespace desktop_testing
