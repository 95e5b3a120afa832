#include "child_processes.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace host_testing {

std::vector<pid_t> childProcesses(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Read with stdio: a stream would throw on the read error of a process that has just ended.
    char buffer[512] = {};
    FILE* statFile = std::fopen((entry.path() / "stat").c_str(), "r");
    if (!statFile) continue;
    const bool read = std::fgets(buffer, sizeof buffer, statFile) != nullptr;
    std::fclose(statFile);
    if (!read) continue;
    // "pid (name) state ppid ...": the name may hold anything, the fields follow the last ')'.
    const std::string stat = buffer;
    const size_t close = stat.rfind(')');
    int parentOf = 0;
    if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %*c %d", &parentOf) == 1 &&
        parentOf == parent)
      children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

}  // namespace host_testing
