/*
 * Chooses one of four modes from the command line and $XSCREENSAVER_WINDOW, then runs it and
 * returns its exit status. Hack mode branches off first: it takes no instance lock, and its own
 * function opens the audio library. The other modes must pass the lock, and the saver and the
 * settings also need the audio library open before they start. Parsing only fills a CommandLine,
 * errors included, and leaves printing to runProgram.
 */
#include "startup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "audio/bass.h"
#include "platform/command_line.h"
#include "message_box.h"

namespace host {

// Cutting at two characters lets a suffix through: "/c:123" is compared as "/c" and "/S" as "/s".
ProgramMode modeFromCommandLine(int argc, const char* const* argv) {
  std::string mode;
  if (argc > 1 && argv[1]) {
    for (const char* c = argv[1]; *c && mode.size() < 2; ++c)
      mode += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  if (mode == "/s") return ProgramMode::Saver;
  if (mode == "/p") return ProgramMode::Preview;
  return ProgramMode::Settings;
}

std::optional<unsigned long> parseWindowId(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // The length limit, leading zeros included, keeps the sum small enough that the range check
  // below sees the true value: ten decimal digits give at most 9999999999.
  if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return std::nullopt;
  unsigned long value = 0;
  for (const char c : digits) {
    const int digit = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                              : -1;
    if (digit < 0) return std::nullopt;
    // For "0x1F" the value goes from 1 to 1 * 16 + 15 = 31.
    value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
  }
  if (value == 0 || value > 0xFFFFFFFFul) return std::nullopt;
  return value;
}

CommandLine parseCommandLine(int argc, const char* const* argv, const char* xscreensaverWindow) {
  CommandLine line;
  bool hackArguments = false;
  bool root = false;
  for (int i = 1; i < argc && argv[i]; ++i) {
    std::string argument = argv[i];
    // Dropping one dash makes "--root" and "-root" the same word for the comparisons below.
    if (argument.rfind("--", 0) == 0) argument.erase(0, 1);
    if (argument == "-root") {
      hackArguments = root = true;
    } else if (argument == "-window-id" || argument == "-plugin" || argument == "-cycle") {
      // Set before the value is checked, so a missing value ends in a hack-mode error and not in
      // the settings dialog.
      hackArguments = true;
      if (i + 1 >= argc || !argv[i + 1]) {
        line.error = argument + " needs a value";
        break;
      }
      // The next word is taken as the value whatever it looks like: after "--plugin", "-root" is a
      // plug-in name.
      const std::string value = argv[++i];
      if (argument == "-plugin") {
        line.hack.plugin = value;
      } else if (argument == "-cycle") {
        double seconds = 0;
        if (!platform::parseNumber(value, seconds) || seconds < 0 || seconds > LongestCycleSeconds) {
          line.error = "--cycle takes a number of seconds from 0 (never) up to 86400, not \"" +
                       value + "\"";
          break;
        }
        line.hack.cycleSeconds = seconds;
      } else if (!(line.hack.windowId = parseWindowId(value))) {
        line.error = "not a window id: \"" + value + "\" (decimal or 0x hex)";
        break;
      }
    } else if (hackArguments) {
      line.error = "unknown option \"" + std::string(argv[i]) + "\"";
      break;
    }
  }
  // A "/" switch keeps its meaning even when the variable is inherited from the daemon's
  // environment.
  const bool windowsSwitch = argc > 1 && argv[1] && argv[1][0] == '/';
  const bool fromDaemon = xscreensaverWindow && *xscreensaverWindow && !windowsSwitch;
  if (!hackArguments && !fromDaemon) {
    line.mode = modeFromCommandLine(argc, argv);
    return line;
  }
  line.mode = ProgramMode::Hack;
  // From here on the window is still open: the variable fills it, or with -root alone it stays
  // nullopt.
  if (!line.error.empty() || line.hack.windowId) return line;
  if (xscreensaverWindow && *xscreensaverWindow) {
    if (!(line.hack.windowId = parseWindowId(xscreensaverWindow)))
      line.error = "XSCREENSAVER_WINDOW is not a window id: \"" + std::string(xscreensaverWindow) + "\"";
  } else if (!root) {
    line.error = "--plugin and --cycle need -root or -window-id ID (or XSCREENSAVER_WINDOW)";
  }
  return line;
}

// Closing gives up the lock, unless a forked child still has the descriptor; the file stays on
// disk.
InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InstanceLock::lockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  if (runtime && runtime[0] == '/' && stat(runtime, &status) == 0 && S_ISDIR(status.st_mode))
    return std::string(runtime) + "/Kelvara.lock";
  const char* temp = std::getenv("TMPDIR");
  const std::string folder = temp && temp[0] == '/' ? temp : "/tmp";
  // The user id keeps users who share the folder from locking each other out.
  return folder + "/Kelvara-" + std::to_string(getuid()) + ".lock";
}

bool InstanceLock::acquire() {
  // A second open would get a lock of its own and collide with the one this object already holds.
  if (fd_ >= 0) return true;
  // The fallback lies in a shared temporary folder: never follow a link someone put there.
  const int fd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close, which may change errno. Only a lock held elsewhere counts as refusal;
    // other failures let the program run unlocked.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  fd_ = fd;
  return true;
}

std::string openAudioLibrary(uint32_t libraryVersion) {
  if ((libraryVersion >> 16) != 0x0204) return WrongLibraryVersionMessage;
  // If the output fails, recording is not tried. Both are freed either way, so the caller has
  // nothing to close after a message.
  if (!BASS_Init(-1, CaptureSampleRate, 0, nullptr, nullptr) || !BASS_RecordInit(-1)) {
    BASS_RecordFree();
    BASS_Free();
    return NoRecordingDeviceMessage;
  }
  return {};
}

namespace {

// SDL turns SIGINT and SIGTERM into a quit event, after which the saver closes as on input:
// plug-in settings saved, capture closed. A hang-up (the session or terminal that started the
// program went away) ends it the same way instead of killing it outright. Before SDL is up (and
// in settings mode) SIGTERM's own action ends the program, as the hang-up's would have.
void endAsTerminated(int) { raise(SIGTERM); }

void treatHangUpAsTerminate() {
  struct sigaction action{};
  // With no new action given, this call only reads the current one.
  sigaction(SIGHUP, nullptr, &action);
  if (action.sa_handler == SIG_IGN) return;  // started with nohup: hang-ups stay ignored
  action = {};
  action.sa_handler = &endAsTerminated;
  sigemptyset(&action.sa_mask);
  // System calls that the signal interrupts are resumed where possible instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int runProgram(int argc, const char* const* argv) {
  treatHangUpAsTerminate();
  const CommandLine line = parseCommandLine(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  if (line.mode == ProgramMode::Hack) {
    if (!line.error.empty()) {
      std::fprintf(stderr, "ssKelvara: %s\n", line.error.c_str());
      return 1;
    }
    return runHackMode(line.hack);
  }
  // Lives until this function returns, so the lock covers the whole mode and the closing of the
  // audio.
  InstanceLock lock;
  if (!lock.acquire()) return 0;  // another instance runs: end silently
  // The preview shows nothing, so it needs no sound: no message box may hold it up.
  if (line.mode == ProgramMode::Preview) return 0;
  if (const std::string message = openAudioLibrary(BASS_GetVersion()); !message.empty()) {
    showMessage(message);
    return 1;
  }
  int status = 0;
  // Hack and Preview have returned above; their cases only complete the switch.
  switch (line.mode) {
    case ProgramMode::Hack:
    case ProgramMode::Preview:
      break;
    case ProgramMode::Settings:
      status = runSettingsMode();
      break;
    case ProgramMode::Saver:
      status = runSaverMode();
      break;
  }
  BASS_RecordFree();
  BASS_Free();
  return status;
}

}  // namespace host
