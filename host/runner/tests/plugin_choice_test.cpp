// The shuffle's choice of the next plug-in, with the random numbers from the table.
#include "plugin_choice.h"

#include <gtest/gtest.h>

namespace {

using Files = std::vector<std::string>;

// The random answer is an index into the candidates: the eligible files in listed order, without
// the current one. With c current, a, b and d remain, so answer 2 picks d.
TEST(PluginChoice, ChoosesAmongTheRightPluginsAndNeverTheCurrentOne) {
  struct Case {
    const char* what;
    Files listed, ticked;
    bool amongTicked;
    std::string current;
    size_t random;  // what the random source answers
    std::optional<std::string> expected;
    size_t expectedBound;  // the count of candidates the source is asked for; 0: not asked
  };
  const Files abcd{"a", "b", "c", "d"};
  // Ticks give way to the whole list only when no ticked file is listed; if the current one is the
  // only one ticked, nothing is chosen. The last row tells clamping from wrapping: 9 among b, c
  // and d gives d, where 9 modulo 3 would give b.
  const Case cases[] = {
      {"all, first", abcd, {}, false, "a", 0, "b", 3},
      {"all, last", abcd, {}, false, "a", 2, "d", 3},
      {"all, current in the middle", abcd, {}, false, "c", 2, "d", 3},
      {"ticked ones only", abcd, {"b", "d"}, true, "a", 1, "d", 2},
      {"ticked, current among them", abcd, {"b", "c", "d"}, true, "c", 1, "d", 2},
      {"ticks ignored when not asked for", abcd, {"b"}, false, "a", 2, "d", 3},
      {"ticked ones gone: all", abcd, {"x", "y"}, true, "a", 0, "b", 3},
      {"some ticked ones gone", abcd, {"x", "c"}, true, "a", 0, "c", 1},
      {"only the current one ticked: it stays", abcd, {"b"}, true, "b", 0, std::nullopt, 0},
      {"one plug-in: it stays", {"a"}, {}, false, "a", 0, std::nullopt, 0},
      {"no plug-in", {}, {}, false, "", 0, std::nullopt, 0},
      {"no current one yet", {"a", "b"}, {}, false, "", 1, "b", 2},
      {"a file listed twice counts once", {"a", "b", "b"}, {}, false, "a", 0, "b", 1},
      {"an answer out of range stays in range", abcd, {}, false, "a", 9, "d", 3},
  };
  for (const Case& c : cases) {
    // Starts at 0 for each case and changes only when the source is called, which is how a row can
    // expect that no random number was asked for.
    size_t askedBound = 0;
    const auto random = [&](size_t bound) {
      askedBound = bound;
      return c.random;
    };
    EXPECT_EQ(runner::chooseNextPlugin(c.listed, c.ticked, c.amongTicked, c.current, random),
              c.expected)
        << c.what;
    EXPECT_EQ(askedBound, c.expectedBound) << c.what;
  }
}

}  // namespace
