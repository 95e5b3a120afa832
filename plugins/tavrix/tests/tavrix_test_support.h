#pragma once
// Helpers shared by the Tavrix tests: a state on a clock the test moves, scripts compiled from
// text, temporary folders, and a private request block for the whole test program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "script/compiler.h"
#include "state.h"

namespace tavrix::testing_support {

// A budget clock that advances by `budgetStep` ms every time it is read.
inline double budgetNow = 0;
inline double budgetStep = 0;
inline double steppingBudgetClock() { return budgetNow += budgetStep; }

// A state for a test that sets the time (state.now) itself; one thread, nothing drawn yet.
inline void useTestClocks(State& state) {
  state.now = 0;
  state.threads = 1;
}

inline Script& compiled(ScriptSets& sets, const std::string& text, const std::string& name = "Internal") {
  quarbel::StageBuiltInScript(text);
  auto context = quarbel::CompileScript(nullptr);
  EXPECT_NE(context, nullptr) << text;
  context->name = name;
  return sets.keep(std::move(context));
}

// A fresh folder under the temporary folder, removed at the end of the test.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name, const std::string& text = "") const;

 private:
  std::filesystem::path path_;
};

// The name of this test program's private request block ("/tavrixTest-<pid>").
std::string PrivateRequestBlockName();

// Opens `block` on the private request block with nothing pending (earlier tests of the same
// program may have left requests).
void OpenEmptyRequestBlock(RequestBlock& block);

}  // namespace tavrix::testing_support
