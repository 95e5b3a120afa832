/*
 * Finds the folders the program works with, from the environment, the user database and /proc.
 * Both lookups return a path ending in a slash, so a file name can be appended directly.
 */
#include "platform/app_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

bool createFolders(const std::string& path) {
  // Starts at 1 to pass over a leading root slash: /a/b makes /a, then /a/b.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string settingsFolder() {
  std::string base;
  // A relative value is ignored, as if the variable were unset.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* user = getpwuid(getuid());
      home = user ? user->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.config";
  }
  const std::string folder = base + "/Vantrel/Kelvara/";
  createFolders(folder);
  return folder;
}

std::string programFolder() {
  char path[PATH_MAX];
  // readlink does not terminate the text, so the string below is built from the length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "./";
  std::string result(path, static_cast<size_t>(length));
  return result.substr(0, result.rfind('/') + 1);
}

}  // namespace platform
