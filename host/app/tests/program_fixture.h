#pragma once
// ssKelvara as a program: a fixture with a private Xvfb display and a private sound server,
// shared by the test suites that start the built program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "x_test_display.h"

namespace program_testing {

using namespace std::chrono_literals;
using host_testing::ChildProcess;
using host_testing::ProgramResult;

constexpr auto QuickExit = 15s;    // generous for a sanitizer build on a busy machine
constexpr auto WindowLimit = 60s;

class Program : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new host_testing::XvfbServer();
    pulse_ = new host_testing::TestPulseServer(START_TEST_PULSE);
  }
  static void TearDownTestSuite() {
    delete pulse_;
    delete xvfb_;
  }

  void SetUp() override {
    ASSERT_TRUE(xvfb_->running()) << "Xvfb did not start";
    ASSERT_TRUE(pulse_->running()) << "the test sound server did not start";
    environment_ = host_testing::programEnvironment(*pulse_, *xvfb_, home_.path());
    environment_["LSAN_OPTIONS"] = "suppressions=" LSAN_SUPPRESSIONS;
    view_ = std::make_unique<host_testing::XDisplayView>(xvfb_->display());
    ASSERT_TRUE(view_->open());
  }

  ProgramResult run(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    std::vector<std::string> command = {SSKELVARA_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return host_testing::runProgram(command, environment_, limit);
  }
  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {SSKELVARA_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(command, environment_);
  }
  std::string settingsFile() const {
    return home_.path() + "/config/Vantrel/Kelvara/ssKelvara.ini";
  }
  // A copy of the program in a folder of its own with one plug-in file as its only plug-in
  // (Plugins/Sonique Plugins/<name>); returns the program's path.
  std::string installWithPlugin(const std::string& pluginFile, const std::string& name) {
    const std::string program = home_.path() + "/program";
    std::filesystem::create_directories(program + "/Plugins/Sonique Plugins");
    std::filesystem::copy_file(SSKELVARA_PATH, program + "/ssKelvara",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(pluginFile, program + "/Plugins/Sonique Plugins/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    return program + "/ssKelvara";
  }

  static inline host_testing::XvfbServer* xvfb_ = nullptr;
  static inline host_testing::TestPulseServer* pulse_ = nullptr;
  host_testing::TempFolder home_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<host_testing::XDisplayView> view_;
};

}  // namespace program_testing
