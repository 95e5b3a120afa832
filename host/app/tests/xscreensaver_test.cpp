// Under the real XScreenSaver daemon: activated, it runs ssKelvara in its window and the picture
// moves; deactivated, the daemon's SIGTERM ends ssKelvara. The daemon refuses to run as root, so
// a root test runs it (and with it ssKelvara) as the unprivileged user "nobody".
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "program_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace program_testing;

constexpr const char* Daemon = "/usr/bin/xscreensaver";
constexpr const char* Command = "/usr/bin/xscreensaver-command";

// A /proc file; empty when the process has gone meanwhile (reading it then fails).
std::string readAll(const fs::path& path) {
  try {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<pid_t> processesWith(const std::string& program, const std::string& argument,
                                 const std::string& display);

// Process ids whose command line starts with `program` and holds `argument`, on `display` (other
// test runs may run the same program on displays of their own). Not the processes the program's
// plug-ins run in: forked copies with the same command line, whose parent is such a process.
std::vector<pid_t> processesOf(const std::string& program, const std::string& argument,
                               const std::string& display) {
  std::vector<pid_t> all = processesWith(program, argument, display);
  std::vector<pid_t> found;
  for (pid_t pid : all) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    int parent = 0;
    if (close != std::string::npos) std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent);
    if (std::find(all.begin(), all.end(), parent) == all.end()) found.push_back(pid);
  }
  return found;
}

std::vector<pid_t> processesWith(const std::string& program, const std::string& argument,
                                 const std::string& display) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string line = readAll(entry.path() / "cmdline");
    if (line.rfind(program + '\0', 0) != 0 || line.find('\0' + argument + '\0') == std::string::npos)
      continue;
    // The daemon names the screen as well: ":N.0".
    const std::string environment = '\0' + readAll(entry.path() / "environ");
    const std::string wanted = '\0' + std::string("DISPLAY=") + display;
    for (size_t at = environment.find(wanted); at != std::string::npos;
         at = environment.find(wanted, at + 1)) {
      const char next = at + wanted.size() < environment.size() ? environment[at + wanted.size()] : '\0';
      if (next == '\0' || next == '.') {
        found.push_back(std::stoi(name));
        break;
      }
    }
  }
  return found;
}

class UnderXScreenSaver : public Program {
 protected:
  void SetUp() override {
    if (access(Daemon, X_OK) != 0 || access(Command, X_OK) != 0)
      GTEST_SKIP() << "the xscreensaver package is not installed";
    Program::SetUp();
    if (getuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody) GTEST_SKIP() << "running as root and there is no user \"nobody\" to run XScreenSaver as";
      asUser_ = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                 "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
      owner_ = {nobody->pw_uid, nobody->pw_gid};
    }
    home_folder_ = home_.path() + "/user";
    fs::create_directories(home_folder_ + "/config");
    environment_["HOME"] = home_folder_;
    environment_["XDG_CONFIG_HOME"] = home_folder_ + "/config";
    environment_["XDG_RUNTIME_DIR"] = home_folder_;
    // The unprivileged user needs a way to the test's sound server and its own home.
    const std::string socket = environment_["PULSE_SERVER"].substr(5);
    chmod(fs::path(socket).parent_path().c_str(), 0711);
    chmod(home_.path().c_str(), 0711);
    // The daemon's user may have no way into the build tree (a clone in /root, mode 0700): it
    // runs a copy of the program, with Grambel as its plug-in and the leak suppressions its
    // sanitizer reads, in the test's own folder.
    program_ = installWithPlugin(GRAMBEL_PATH, "Grambel.svp");
    const std::string suppressions = home_.path() + "/system_leaks.supp";
    fs::copy_file(LSAN_SUPPRESSIONS, suppressions, fs::copy_options::overwrite_existing);
    environment_["LSAN_OPTIONS"] = "suppressions=" + suppressions;
    // Whatever the clone's modes (a umask of 077 among them), the copy is the user's to run.
    chmod((home_.path() + "/program").c_str(), 0755);
    for (const auto& entry : fs::recursive_directory_iterator(home_.path() + "/program"))
      chmod(entry.path().c_str(), 0755);
    chmod(suppressions.c_str(), 0644);
    if (owner_) {
      for (const auto& entry : fs::recursive_directory_iterator(home_folder_))
        chown(entry.path().c_str(), owner_->first, owner_->second);
      chown(home_folder_.c_str(), owner_->first, owner_->second);
    }
  }
  void TearDown() override {
    if (daemon_) {
      as({Command, "-exit"}, 10s);
      daemon_->wait(QuickExit);
    }
  }

  std::vector<std::string> asUser(std::vector<std::string> command) const {
    command.insert(command.begin(), asUser_.begin(), asUser_.end());
    return command;
  }
  ProgramResult as(const std::vector<std::string>& command, std::chrono::milliseconds limit) {
    return host_testing::runProgram(asUser(command), environment_, limit);
  }
  void writeUserFile(const std::string& name, const std::string& text) {
    const std::string path = home_folder_ + "/" + name;
    std::ofstream(path) << text;
    if (owner_) chown(path.c_str(), owner_->first, owner_->second);
  }

  std::vector<std::string> asUser_;
  std::optional<std::pair<uid_t, gid_t>> owner_;
  std::string home_folder_;
  std::string program_;  // the copy the daemon runs
  std::unique_ptr<ChildProcess> daemon_;
};

TEST_F(UnderXScreenSaver, ActivateShowsAMovingPictureAndDeactivateEndsIt) {
  // One display mode, the one from the package's description, no lock, no fading.
  writeUserFile(".xscreensaver", std::string("mode: one\nselected: 0\nlock: False\nfade: False\n"
                                             "unfade: False\nsplash: False\ntimeout: 1:00:00\n"
                                             "programs: ") +
                                     program_ + " --root --plugin Grambel \\n\n");
  daemon_ = std::make_unique<ChildProcess>(asUser({Daemon, "--no-splash", "--verbose"}), environment_);
  ProgramResult activated;
  for (int i = 0; i < 100; ++i) {
    activated = as({Command, "-activate"}, 10s);
    if (activated.status == 0) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(activated.status, 0) << activated.output << daemon_->wait(1ms).output;

  std::vector<pid_t> kelvara;
  int width = 0, height = 0;
  std::vector<uint32_t> first;
  const auto until = std::chrono::steady_clock::now() + WindowLimit;
  auto lit = [](const std::vector<uint32_t>& screen) {
    return std::count_if(screen.begin(), screen.end(), [](uint32_t p) { return p & 0xFFFFFF; });
  };
  while (std::chrono::steady_clock::now() < until) {
    kelvara = processesOf(program_, "--root", xvfb_->display());
    first = view_->grabScreen(width, height);
    if (!kelvara.empty() && lit(first) > 100) break;
    std::this_thread::sleep_for(250ms);
  }
  ASSERT_EQ(kelvara.size(), 1u) << "the daemon runs ssKelvara";
  ASSERT_GT(lit(first), 100) << "a picture from Kelvara";
  bool moved = false;
  for (const auto until = std::chrono::steady_clock::now() + WindowLimit;
       !moved && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
    moved = view_->grabScreen(width, height) != first;
  }
  EXPECT_TRUE(moved) << "the picture moves";

  const ProgramResult deactivated = as({Command, "-deactivate"}, 10s);
  EXPECT_EQ(deactivated.status, 0) << deactivated.output;
  const auto asked = std::chrono::steady_clock::now();
  while (!processesOf(program_, "--root", xvfb_->display()).empty() &&
         std::chrono::steady_clock::now() - asked < QuickExit)
    std::this_thread::sleep_for(100ms);
  const auto left = processesOf(program_, "--root", xvfb_->display());
  EXPECT_TRUE(left.empty()) << "deactivation ends ssKelvara; still there: "
                            << (left.empty() ? "" : readAll("/proc/" + std::to_string(left[0]) + "/stat"))
                            << "\ndaemon:\n" << daemon_->wait(1ms).output;
}

}  // namespace
