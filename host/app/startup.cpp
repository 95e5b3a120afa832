#include "startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "audio/bass.h"
#include "message_box.h"

namespace host {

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
  return folder + "/Kelvara-" + std::to_string(getuid()) + ".lock";
}

bool InstanceLock::acquire() {
  if (fd_ >= 0) return true;
  // The fallback lies in a shared temporary folder: never follow a link someone put there.
  const int fd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  fd_ = fd;
  return true;
}

std::string openAudioLibrary(uint32_t libraryVersion) {
  if ((libraryVersion >> 16) != 0x0204) return WrongLibraryVersionMessage;
  if (!BASS_Init(-1, CaptureSampleRate, 0, nullptr, nullptr) || !BASS_RecordInit(-1)) {
    BASS_RecordFree();
    BASS_Free();
    return NoRecordingDeviceMessage;
  }
  return {};
}

int runProgram(int argc, const char* const* argv) {
  InstanceLock lock;
  if (!lock.acquire()) return 0;  // another instance runs: end silently
  if (const std::string message = openAudioLibrary(BASS_GetVersion()); !message.empty()) {
    showMessage(message);
    return 1;
  }
  int status = 0;
  switch (modeFromCommandLine(argc, argv)) {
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
