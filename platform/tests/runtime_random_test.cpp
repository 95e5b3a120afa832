/*
 * Pins the generator's numbers for known states and shows that the state belongs to a thread: a
 * new thread starts from 1 whatever another has seeded.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/runtime_random.h"

namespace {

std::vector<int> draw(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(platform::rand());
  return values;
}

// The well-known start of the sequence from state 1, and after srand(1).
TEST(RuntimeRandom, DefaultSequenceAndReseedFromOne) {
  const std::vector<int> expected{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  std::thread fresh([&] { EXPECT_EQ(draw(10), expected); });
  fresh.join();

  platform::srand(1);
  EXPECT_EQ(draw(10), expected);
}

TEST(RuntimeRandom, SeedChangesSequenceAndEachThreadHasItsOwnState) {
  platform::srand(12345);
  const auto first = draw(5);
  platform::srand(12345);
  EXPECT_EQ(draw(5), first);
  // For 12345 the new state is 2644521496; shifted right by 16 that is 40352, and the low 15 bits
  // give 7584.
  EXPECT_EQ(first[0], static_cast<int>(((12345u * 214013u + 2531011u) >> 16) & 0x7FFF));

  platform::srand(7);
  std::thread other([] { EXPECT_EQ(platform::rand(), 41) << "a new thread starts at state 1"; });
  other.join();
}

}  // namespace
