#pragma once
// The runtime library's random generator as the plug-ins expect it: a linear congruential
// generator, state = state * 214013 + 2531011 (mod 2^32), result = bits 16..30 of the new state.
// The state is per thread and starts at 1. Each plug-in library links its own private copy.
#include <cstdint>

namespace platform {

inline constexpr int RandMax = 0x7FFF;

// Next value, 0..RandMax.
int rand();
// Sets this thread's state.
void srand(uint32_t seed);

}  // namespace platform
