#pragma once
// Many random drops at once. Every drop of a frame sets its cell to the same depth, so the frame
// only needs to know which cells were hit: the positions are drawn from the runtime generator's
// sequence in several lanes and threads at once (its k-th next state is an affine map of the
// state), marked in a bit per cell, and the marked cells then set in one pass.
#include <cstdint>
#include <optional>
#include <span>

#include "floor.h"

namespace dunmarra {

// The runtime generator's step s -> s * 214013 + 2531011 (mod 2^32).
inline constexpr uint32_t GeneratorMultiplier = 214013u, GeneratorIncrement = 2531011u;
inline uint32_t nextGeneratorState(uint32_t s) { return s * GeneratorMultiplier + GeneratorIncrement; }
inline int32_t generatorOutput(uint32_t s) { return static_cast<int32_t>(s >> 16 & 0x7FFF); }

// `steps` generator steps as one map s -> s * multiplier + increment.
struct GeneratorJump {
  uint32_t multiplier = 1, increment = 0;
  uint32_t operator()(uint32_t s) const { return s * multiplier + increment; }
};
GeneratorJump generatorJump(uint64_t steps);

// The generator shows only bits 16..30 of its state, and bit 31 never reaches the bits below it.
// From at least three outputs in a row: the state after the last of them, bits 0..30 (bit 31 is
// left 0; it changes no later output), or nothing when more than one state fits them.
std::optional<uint32_t> generatorStateAfter(std::span<const int32_t> outputs);

// Where the drops of a frame fall: x = r1 / columnsPerStep + 5, y = r2 / rowsPerStep + 5 from two
// draws each; positions past the right or bottom edge are skipped.
struct DropLayout {
  int32_t columnsPerStep, rowsPerStep;
  int32_t depth;
};

// `count` drops from the generator state `state` (the state before the first draw), each cell
// written in turn; returns the state after the last draw. The plain form, and the reference.
uint32_t dropOneByOne(Grid<int32_t>& height, const DropLayout& layout, int64_t count, uint32_t state);
// Which vector code draws the lanes: the best the processor has, or one named (for tests; Avx2
// only where the processor has it).
enum class DropLanes { Best, Sse2, Avx2 };
// The same drops and the same returned state, by lanes of generators over `threads` threads and
// a bit per cell.
uint32_t dropMarked(Grid<int32_t>& height, const DropLayout& layout, int64_t count, uint32_t state, int threads,
                    DropLanes lanes = DropLanes::Best);

}  // namespace dunmarra
