// Drops by lanes of generators: the positions of eight (AVX2) or four (SSE2) drops at a time,
// marked in a bit per cell by each thread for its run of the sequence, then written in one pass.
#include "drops.h"

#include <bit>
#include <vector>

#include "platform/row_bands.h"

namespace dunmarra {
namespace {

// Drops per thread below which a run of the sequence is not worth a thread.
constexpr int64_t MinimumDropsPerThread = 1 << 16;
constexpr int MinimumWordsPerThread = 1024;

// Cell of a drop, or `outside` when it falls past the right or bottom edge.
inline uint32_t dropCell(const DropLayout& layout, int32_t width, int32_t height, int32_t r1, int32_t r2,
                         uint32_t outside) {
  const int32_t x = r1 / layout.columnsPerStep + 5, y = r2 / layout.rowsPerStep + 5;
  return x < width && y < height ? static_cast<uint32_t>(y) * static_cast<uint32_t>(width) + static_cast<uint32_t>(x)
                                 : outside;
}

inline void mark(uint64_t* bits, uint32_t cell) { bits[cell >> 6] |= uint64_t{1} << (cell & 63); }

// Vectors of four or eight 32-bit lanes.
template <int Lanes>
struct LaneTypes;
template <>
struct LaneTypes<4> {
  typedef uint32_t Words __attribute__((vector_size(16)));
  typedef int32_t Ints __attribute__((vector_size(16)));
  typedef float Floats __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<8> {
  typedef uint32_t Words __attribute__((vector_size(32)));
  typedef int32_t Ints __attribute__((vector_size(32)));
  typedef float Floats __attribute__((vector_size(32)));
};

// `count` drops from `state` marked in `bits`; the cell `outside` (one past the picture) takes
// the skipped ones. Each lane draws every Lanes-th drop, so lane j starts 2j steps on and every
// lane jumps 2 x Lanes steps a round. The divisions are in float: numerator and divisor are below
// 2^15, and for integers below 2^24 the correctly rounded quotient truncates to the integer one.
template <int Lanes>
[[gnu::always_inline]] inline void markInLanes(uint64_t* bits, const DropLayout& layout, int32_t width,
                                               int32_t height, uint32_t state, int64_t count) {
  using Words = typename LaneTypes<Lanes>::Words;
  using Ints = typename LaneTypes<Lanes>::Ints;
  using Floats = typename LaneTypes<Lanes>::Floats;
  const uint32_t outside = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  Words lanes;
  for (int j = 0; j < Lanes; ++j, state = nextGeneratorState(nextGeneratorState(state))) lanes[j] = state;
  const GeneratorJump round = generatorJump(2 * Lanes);
  const Floats columnsPerStep = Floats{} + static_cast<float>(layout.columnsPerStep);
  const Floats rowsPerStep = Floats{} + static_cast<float>(layout.rowsPerStep);
  alignas(4 * Lanes) uint32_t cells[Lanes];
  int64_t drop = 0;
  for (; drop + Lanes <= count; drop += Lanes) {
    const Words first = lanes * GeneratorMultiplier + GeneratorIncrement;
    const Words second = first * GeneratorMultiplier + GeneratorIncrement;
    const Ints r1 = reinterpret_cast<Ints>(first >> 16 & 0x7FFF), r2 = reinterpret_cast<Ints>(second >> 16 & 0x7FFF);
    const Ints x = __builtin_convertvector(__builtin_convertvector(r1, Floats) / columnsPerStep, Ints) + 5;
    const Ints y = __builtin_convertvector(__builtin_convertvector(r2, Floats) / rowsPerStep, Ints) + 5;
    const Words inside = reinterpret_cast<Words>((x < width) & (y < height));
    const Words cell = reinterpret_cast<Words>(y) * static_cast<uint32_t>(width) + reinterpret_cast<Words>(x);
    const Words chosen = (cell & inside) | (outside & ~inside);
    __builtin_memcpy(cells, &chosen, sizeof cells);
    for (int j = 0; j < Lanes; ++j) mark(bits, cells[j]);
    lanes = lanes * round.multiplier + round.increment;
  }
  state = lanes[0];  // lane 0 stands before the next drop
  for (; drop < count; ++drop) {
    const uint32_t first = nextGeneratorState(state);
    state = nextGeneratorState(first);
    mark(bits, dropCell(layout, width, height, generatorOutput(first), generatorOutput(state), outside));
  }
}

void markPortable(uint64_t* bits, const DropLayout& layout, int32_t width, int32_t height, uint32_t state,
                  int64_t count) {
  markInLanes<4>(bits, layout, width, height, state, count);
}

[[gnu::target("avx2")]] void markAvx2(uint64_t* bits, const DropLayout& layout, int32_t width, int32_t height,
                                      uint32_t state, int64_t count) {
  markInLanes<8>(bits, layout, width, height, state, count);
}

void markDrops(DropLanes lanes, uint64_t* bits, const DropLayout& layout, int32_t width, int32_t height,
               uint32_t state, int64_t count) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (lanes == DropLanes::Avx2 || (lanes == DropLanes::Best && avx2)) markAvx2(bits, layout, width, height, state, count);
  else markPortable(bits, layout, width, height, state, count);
}

}  // namespace

GeneratorJump generatorJump(uint64_t steps) {
  GeneratorJump total, power{GeneratorMultiplier, GeneratorIncrement};
  for (; steps != 0; steps >>= 1) {
    // Maps compose as s -> m2 (m1 s + c1) + c2.
    if (steps & 1) total = {power.multiplier * total.multiplier, power.multiplier * total.increment + power.increment};
    power = {power.multiplier * power.multiplier, power.multiplier * power.increment + power.increment};
  }
  return total;
}

std::optional<uint32_t> generatorStateAfter(std::span<const int32_t> outputs) {
  if (outputs.size() < 3) return std::nullopt;
  std::optional<uint32_t> found;
  // The first output gives bits 16..30 of its state; try every value of bits 0..15.
  for (uint32_t low = 0; low < 0x10000; ++low) {
    uint32_t s = static_cast<uint32_t>(outputs[0] & 0x7FFF) << 16 | low;
    size_t k = 1;
    for (; k < outputs.size(); ++k) {
      s = nextGeneratorState(s);
      if (generatorOutput(s) != outputs[k]) break;
    }
    if (k < outputs.size()) continue;
    if (found) return std::nullopt;  // two states fit: the outputs do not tell
    found = s & 0x7FFFFFFFu;
  }
  return found;
}

uint32_t dropOneByOne(Grid<int32_t>& height, const DropLayout& layout, int64_t count, uint32_t state) {
  const int32_t W = height.width, H = height.height;
  for (int64_t drop = 0; drop < count; ++drop) {
    const uint32_t first = nextGeneratorState(state);
    state = nextGeneratorState(first);
    const uint32_t cell = dropCell(layout, W, H, generatorOutput(first), generatorOutput(state), UINT32_MAX);
    if (cell != UINT32_MAX) height.cells[cell] = layout.depth;
  }
  return state;
}

uint32_t dropMarked(Grid<int32_t>& height, const DropLayout& layout, int64_t count, uint32_t state, int threads,
                    DropLanes lanes) {
  const uint32_t after = generatorJump(2 * static_cast<uint64_t>(std::max<int64_t>(count, 0)))(state);
  const size_t cells = height.cells.size();
  if (count <= 0 || cells == 0) return after;
  const size_t words = cells / 64 + 1;  // one more bit for the drops that fall outside
  const int runs = static_cast<int>(std::clamp<int64_t>(count / MinimumDropsPerThread, 1, std::max(threads, 1)));
  // Kept from frame to frame: a fresh megabyte a frame would cost its page faults every time.
  // (A reference, so that the helper threads below work on the calling thread's marks.)
  thread_local std::vector<std::vector<uint64_t>> kept;
  std::vector<std::vector<uint64_t>>& marks = kept;
  marks.resize(static_cast<size_t>(runs));
  platform::forEachRowBand(runs, runs, 1, [&](int firstRun, int endRun) {
    for (int run = firstRun; run < endRun; ++run) {
      const int64_t first = count * run / runs, end = count * (run + 1) / runs;
      marks[run].assign(words, 0);
      markDrops(lanes, marks[run].data(), layout, height.width, height.height,
                generatorJump(2 * static_cast<uint64_t>(first))(state), end - first);
    }
  });
  platform::forEachRowBand(static_cast<int>(words), threads, MinimumWordsPerThread, [&](int firstWord, int endWord) {
    for (int w = firstWord; w < endWord; ++w) {
      uint64_t hit = 0;
      for (const std::vector<uint64_t>& run : marks) hit |= run[w];
      const size_t base = static_cast<size_t>(w) * 64;
      if (cells - base < 64) hit &= (uint64_t{1} << (cells - base)) - 1;  // not the outside bit
      int32_t* out = height.cells.data() + base;
      if (hit == ~uint64_t{0}) {
        std::fill(out, out + 64, layout.depth);
        continue;
      }
      for (; hit != 0; hit &= hit - 1) out[std::countr_zero(hit)] = layout.depth;
    }
  });
  return after;
}

}  // namespace dunmarra
