// kelvara-bench over a plug-in folder where some plug-ins crash, abort or hang: the table is
// printed whole, each bad plug-in on a line of its own that says what went wrong.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Returns what the command prints on standard output. `status` gets the exit code, or -1 when a
// signal ended the command; it keeps the caller's value when popen fails.
std::string run(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  while (size_t got = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), got);
  const int ended = pclose(pipe);
  status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return output;
}

// The table line of one plug-in file.
std::string lineOf(const std::string& output, const std::string& file) {
  // The bar and the spaces pin the match to a whole cell. Without a closing newline the length is
  // huge, and substr cuts it at the end of the output.
  const size_t at = output.find("| " + file + " ");
  if (at == std::string::npos) return {};
  return output.substr(at, output.find('\n', at) - at);
}

TEST(Bench, BadPluginsAreMarkedAndTheTableIsPrinted) {
  const fs::path program = fs::temp_directory_path() / ("kelvara-bench-" + std::to_string(getpid()));
  const fs::path folder = program / "Plugins" / "Sonique Plugins";
  fs::create_directories(folder);
  fs::copy_file(KELVARA_BENCH, program / "kelvara-bench");
  fs::copy_file(GRAMBEL_PATH, folder / "Grambel.svp");
  for (const char* faulty : {"CrashInQuery", "AbortInQuery", "HangInQuery", "AbortInInitialise", "CrashInFrame10",
                              "HangInFrame10"})
    fs::copy_file(std::string(FAULTY_PLUGIN_DIR) + "/" + faulty + ".svp", folder / (std::string(faulty) + ".svp"));

  int status = 0;
  const std::string output =
      run((program / "kelvara-bench").string() + " --size 64x48 --frames 12 2>/dev/null", status);
  EXPECT_EQ(status, 1) << "bad plug-ins make the run fail\n" << output;
  const std::string good = lineOf(output, "Grambel.svp");
  EXPECT_EQ(good.find("not measured"), std::string::npos) << output;
  EXPECT_NE(good.find("|"), good.rfind("|")) << "a row of figures: " << output;
  // min, median, 99th percentile, max, frames over the tick, fps
  EXPECT_EQ(std::count(good.begin(), good.end(), '|'), 8) << good;
  EXPECT_NE(output.find("99th pct"), std::string::npos) << output;
  EXPECT_FALSE(lineOf(output, "Grambel.svp first frame").empty()) << "the first frame apart\n" << output;
  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case& c : {Case{"CrashInQuery.svp", "crashed"}, Case{"AbortInQuery.svp", "aborted"},
                        Case{"HangInQuery.svp", "no answer"}, Case{"CrashInFrame10.svp", "crashed"},
                        Case{"HangInFrame10.svp", "took more than 2 s"},
                        Case{"AbortInInitialise.svp", "aborted"}}) {
    const std::string line = lineOf(output, c.file);
    EXPECT_NE(line.find("not measured"), std::string::npos) << c.file << "\n" << output;
    EXPECT_NE(line.find(c.says), std::string::npos) << c.file << "\n" << output;
  }
  EXPECT_NE(lineOf(output, "CrashInFrame10.svp").find("after 9 frames"), std::string::npos) << output;
  EXPECT_NE(output.find("(engine: audio, after-effect, copy)"), std::string::npos)
      << "the table goes on to its end\n" << output;
  fs::remove_all(program);
}

// --isolation: the same frames through the plug-in in this process and in its own, a median of
// each and their difference; a plug-in dropped in its own process gets its line.
TEST(Bench, IsolationTimesBothPlacementsAndMarksADroppedPlugin) {
  const std::string hanging = std::string(FAULTY_PLUGIN_DIR) + "/HangInFrame10.svp";
  int status = 0;
  const std::string output = run(std::string(KELVARA_BENCH) + " --isolation --size 32x24 --frames 12 '" +
                                     GRAMBEL_PATH + "' '" + hanging + "' 2>/dev/null", status);
  EXPECT_EQ(status, 1) << output;
  const std::string good = lineOf(output, "Grambel.svp");
  double inProcess = 0, ownProcess = 0, added = 0;
  ASSERT_EQ(std::sscanf(good.c_str(), "| Grambel.svp | %lf | %lf | %lf |", &inProcess, &ownProcess, &added), 3)
      << output;
  EXPECT_GT(inProcess, 0) << good;
  EXPECT_GT(ownProcess, 0) << good;
  EXPECT_NEAR(added, ownProcess - inProcess, 0.002) << good;
  EXPECT_NE(lineOf(output, "HangInFrame10.svp").find("not measured: took more than 2 s"), std::string::npos)
      << output;
}

}  // namespace
