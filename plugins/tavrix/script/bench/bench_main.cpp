// Times the two figures the script runtime is held to, in a Release build:
//   1. the built-in default move script run once per pixel of a 1920x1080 map through the move
//      layer's own source point (binding of X, Y, Radius and Theta, the script, the 16.16 point);
//   2. compiling a 300-line script.
// Usage: tavrix_script_bench [width height]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/runtime_random.h"
#include "script/compiler.h"
#include "script/runtime.h"
#include "script_sets.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread in ms: what one core spends, whatever else the machine runs.
double threadMilliseconds() {
  // Seconds and nanoseconds are brought to one unit: 2 s and 500000000 ns give 2000 + 500 = 2500
  // ms.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One move map the way the move layer computes it: its source point of every pixel.
void computeMap(tavrix::Script& script, int width, int height, tavrix::MoveMap& map) {
  tavrix::MapEntry* entry = map.data();
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      *entry++ = tavrix::SourcePoint(script, width, height, column, row);
    }
  }
}

// A 300-line script in the style of the ones users write.
std::string threeHundredLineScript() {
  std::string text = "// generated for timing\n(declare init\n";
  // Counts the newlines written so far. The first loop adds 148 lines (k0 to k147), the next piece
  // brings the count to 152, the second loop adds 147 and the closing line makes 300.
  int lines = 2;
  for (int i = 0; lines < 150; ++i, ++lines) {
    text += "  (set $k" + std::to_string(i) + " (+ " + std::to_string(i) + ".5 (rnd 0.25)))\n";
  }
  text += ")\n(declare move\n";
  lines += 2;
  for (int i = 0; lines < 299; ++i, ++lines) {
    // The index stays within 0..63 and the variable within k0..k99, all of which the init block
    // has set.
    text += "  (set [$table " + std::to_string(i % 64) + "] (* $k" + std::to_string(i % 100) +
            " (sin (+ $radius (wrap (* $theta 0.5) -1 1)))))  // line " + std::to_string(lines) +
            "\n";
  }
  return text + ")\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc >= 3 ? std::atoi(argv[1]) : 1920;
  const int height = argc >= 3 ? std::atoi(argv[2]) : 1080;
  if (width < 1 || height < 1) return 2;

  quarbel::StageBuiltInScript(tavrix::DefaultMoveScript);
  tavrix::Script moveScript;
  moveScript.context = quarbel::CompileScript(nullptr);
  if (!moveScript.context) return 1;
  tavrix::MoveMap map(static_cast<size_t>(width) * height);
  std::vector<double> runs, cpuRuns;
  for (int run = 0; run < 5; ++run) {
    platform::srand(static_cast<uint32_t>(run + 1));
    tavrix::SetUpMoveScript(moveScript);
    const auto start = Clock::now();
    const double cpuStart = threadMilliseconds();
    computeMap(moveScript, width, height, map);
    cpuRuns.push_back(threadMilliseconds() - cpuStart);
    runs.push_back(millisecondsSince(start));
  }
  std::sort(runs.begin(), runs.end());
  std::sort(cpuRuns.begin(), cpuRuns.end());
  const double pixels = static_cast<double>(width) * height;
  std::printf("default move script, %dx%d map: wall best %.1f ms, median %.1f ms; "
              "CPU median %.1f ms (%.1f ns per pixel)\n",
              width, height, runs.front(), runs[runs.size() / 2], cpuRuns[cpuRuns.size() / 2],
              cpuRuns[cpuRuns.size() / 2] * 1e6 / pixels);

  const std::string script = threeHundredLineScript();
  quarbel::StageBuiltInScript(script);
  const int compiles = 200;
  const auto start = Clock::now();
  size_t declarations = 0;
  for (int i = 0; i < compiles; ++i) declarations += quarbel::CompileScript(nullptr)->declarationCount();
  const double perCompile = millisecondsSince(start) / compiles;
  std::printf("compile of a %zu-line script: %.3f ms (mean of %d, %zu declarations each)\n",
              static_cast<size_t>(std::count(script.begin(), script.end(), '\n')), perCompile,
              compiles, declarations / compiles);

  // What a script that never leaves its loop costs before the evaluation budget stops it.
  quarbel::StageBuiltInScript("(declare main (while 1 (+= $n 1)))");
  auto runaway = quarbel::CompileScript(nullptr);
  const auto runawayStart = Clock::now();
  quarbel::Evaluate(*runaway, quarbel::FindDeclaration(*runaway, "main"));
  std::printf("runaway loop stopped by the budget after %.1f ms (%.0f rounds)\n",
              millisecondsSince(runawayStart), quarbel::GetVariable(*runaway, "n"));
  return 0;
}
