#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "platform/row_bands.h"

namespace {

// The processors this thread may run on, in order.
std::vector<int> allowedProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  EXPECT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
  return processors;
}

// Runs `check` on a thread restricted to the first `count` allowed processors, as `taskset`
// restricts a program.
template <typename Check>
void onProcessors(const std::vector<int>& processors, size_t count, const Check& check) {
  std::thread worker([&] {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (size_t i = 0; i < count; ++i) CPU_SET(processors[i], &mask);
    ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
    check();
  });
  worker.join();
}

TEST(ProcessorCount, CountsTheProcessorsTheThreadMayRunOn) {
  const std::vector<int> processors = allowedProcessors();
  ASSERT_FALSE(processors.empty());
  EXPECT_EQ(platform::allowedProcessorCount(), static_cast<int>(processors.size()));
  for (size_t count : {size_t{1}, size_t{2}}) {
    if (count > processors.size()) continue;
    onProcessors(processors, count, [&] {
      EXPECT_EQ(platform::allowedProcessorCount(), static_cast<int>(count))
          << "restricted to " << count << " of the machine's processors";
    });
  }
}

TEST(ProcessorCount, TheProgramsCountIsTheAllowedOne) {
  // Under `taskset -c 0,1` this is 2, not the machine's count.
  EXPECT_EQ(platform::processorCount(), static_cast<int>(allowedProcessors().size()));
}

}  // namespace
