#pragma once
// A file in the temporary folder that belongs to the running test alone: ctest runs the tests of
// one program side by side, so a fixed name there would be shared by tests running at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace testing_support {

inline std::string ownTempFile(const std::string& name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string owner = test ? std::string(test->test_suite_name()) + "." + test->name() + "-" : "";
  return ::testing::TempDir() + owner + std::to_string(getpid()) + "-" + name;
}

}  // namespace testing_support
