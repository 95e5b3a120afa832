#pragma once
// Start-up of ssKelvara: the single-instance lock, the audio library check and opening, and the
// command-line switch.
#include <cstdint>
#include <optional>
#include <string>

namespace host {

enum class ProgramMode { Settings, Saver, Preview, Hack };

// Hack mode draws into a window that a screen-saver daemon (XScreenSaver) owns.
struct HackOptions {
  // The X window to draw into; nullopt: the screen's root window (-root without
  // XSCREENSAVER_WINDOW).
  std::optional<unsigned long> windowId;
  std::string plugin;  // --plugin NAME; empty: the plug-in of the settings file
  // --cycle SECONDS: change to another plug-in this often (above 0, up to LongestCycleSeconds),
  // or with 0 never, whatever the settings say; nullopt: as the settings say.
  std::optional<double> cycleSeconds;
};

inline constexpr double LongestCycleSeconds = 24 * 3600;

struct CommandLine {
  ProgramMode mode = ProgramMode::Settings;
  HackOptions hack;
  std::string error;  // a bad hack-mode argument: the one line to print, exit status 1
};

// XScreenSaver's conventions come first: -root, -window-id ID (decimal or 0x hex), --plugin
// NAME or --cycle SECONDS anywhere (one or two dashes) mean hack mode; so does $XSCREENSAVER_WINDOW
// (`xscreensaverWindow`, may be null) when no "/" switch is given. The window named by
// -window-id wins over the variable, the variable over the root window. Otherwise
// modeFromCommandLine decides.
CommandLine parseCommandLine(int argc, const char* const* argv, const char* xscreensaverWindow);

// An X window id: decimal or 0x hex, non-zero, at most 32 bits, nothing else around it.
std::optional<unsigned long> parseWindowId(const std::string& text);

// Only the first parameter counts, by its first two characters lower-cased: "/s" runs the
// saver, "/p" (the preview) ends at once, "/c", no parameter and anything else open the
// settings.
ProgramMode modeFromCommandLine(int argc, const char* const* argv);

// The single-instance lock: an exclusive lock on $XDG_RUNTIME_DIR/Kelvara.lock, or, without a
// runtime folder, on Kelvara-<user id>.lock in the temporary folder. Held until destruction
// (or process exit).
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  static std::string lockPath();
  // False when another process (or another InstanceLock) holds the lock. A lock file that
  // cannot be opened at all does not stop the program: true, holding nothing.
  bool acquire();

 private:
  int fd_ = -1;
};

inline constexpr const char* WrongLibraryVersionMessage =
    "An incorrect version of BASS.DLL was loaded";
inline constexpr const char* NoRecordingDeviceMessage = "Cannot start default recording device!";

// Checks the audio library's version (high 16 bits 0x0204) and opens the default output and the
// default recording device. Returns the message to show when that fails (recording and output
// closed again), or an empty text.
std::string openAudioLibrary(uint32_t libraryVersion);

// The whole program: returns the exit status.
int runProgram(int argc, const char* const* argv);

// The modes, each returning the exit status.
int runSettingsMode();
int runSaverMode();
int runHackMode(const HackOptions& options);

}  // namespace host
