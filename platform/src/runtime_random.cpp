/*
 * Steps a per-thread linear congruential generator and returns 15 bits of it; seed 1 first gives
 * 41.
 */
#include "platform/runtime_random.h"

namespace platform {
namespace {
thread_local uint32_t generatorState = 1;
}

int rand() {
  generatorState = generatorState * 214013u + 2531011u;
  return static_cast<int>((generatorState >> 16) & 0x7FFF);
}

void srand(uint32_t seed) { generatorState = seed; }

}  // namespace platform
