#pragma once
// Pemmora's own random numbers: a lagged-Fibonacci generator with rotation over eleven 32-bit
// words (lags 11 and 7), seeded once from the clock.
#include <array>
#include <cstdint>

namespace pemmora {

class RandomSource {
 public:
  // Uniform in [0, 1): the next word w as w / 2^32. Seeds from the clock's seconds on first use.
  double next();
  // Fills the words from a seed (0 counts as 0xFFFFFFFF) and advances nine times.
  void seed(uint32_t seconds);
  bool seeded() const { return seeded_; }
  // The next word itself.
  uint32_t nextWord();

 private:
  std::array<uint32_t, 11> words_{};
  int older_ = 0;   // the word written 11 steps ago, overwritten by the new one
  int younger_ = 7; // the word written 7 steps ago
  bool seeded_ = false;
};

}  // namespace pemmora
