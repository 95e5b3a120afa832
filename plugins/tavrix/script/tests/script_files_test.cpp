// Every script in tests/scripts states what it must give in its first line:
//   // expect: <number>              compiles; after the common set-up, main gives the number
//   // expect error <line>: <text>   the compile fails with that message on that line
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "script/compiler.h"
#include "script/error_sink.h"
#include "script/runtime.h"

namespace quarbel {
namespace {

namespace fs = std::filesystem;

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

TEST(QuarbelScriptFiles, GiveWhatTheirFirstCommentStates) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(QUARBEL_TEST_SCRIPTS)) {
    const fs::path file = entry.path();
    SCOPED_TRACE(file.filename().string());
    const std::string header = firstLine(file);
    std::string messages;
    std::unique_ptr<ScriptContext> context;
    {
      ScriptCheckScope check(messages);
      context = CompileScript(file.c_str());
    }
    const std::string valuePrefix = "// expect: ", errorPrefix = "// expect error ";
    if (header.rfind(valuePrefix, 0) == 0) {
      ASSERT_NE(context, nullptr) << messages;
      RunCommonSetUp(*context);
      const double value = Evaluate(*context, FindDeclaration(*context, "main"));
      const std::string expected = header.substr(valuePrefix.size());
      if (expected == "nan") {
        EXPECT_TRUE(std::isnan(value)) << value;
      } else {
        EXPECT_DOUBLE_EQ(value, std::stod(expected));
      }
    } else if (header.rfind(errorPrefix, 0) == 0) {
      EXPECT_EQ(context, nullptr);
      EXPECT_EQ("Error: " + header.substr(errorPrefix.size()) + "\n", messages);
    } else {
      ADD_FAILURE() << "first line states no expectation: " << header;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no script found in " << QUARBEL_TEST_SCRIPTS;
}

}  // namespace
}  // namespace quarbel
