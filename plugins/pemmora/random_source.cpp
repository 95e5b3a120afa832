#include "random_source.h"

#include <bit>

#include "platform/clocks.h"

namespace pemmora {

void RandomSource::seed(uint32_t seconds) {
  uint32_t x = seconds != 0 ? seconds : 0xFFFFFFFFu;
  for (uint32_t& word : words_) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    word = x;
  }
  older_ = 0;
  younger_ = 7;
  seeded_ = true;
  for (int i = 0; i < 9; ++i) nextWord();
}

uint32_t RandomSource::nextWord() {
  const uint32_t word = std::rotl(words_[older_] + words_[younger_], 13);
  words_[older_] = word;
  if (--older_ < 0) older_ = 10;
  if (--younger_ < 0) younger_ = 10;
  return word;
}

double RandomSource::next() {
  if (!seeded_) seed(static_cast<uint32_t>(platform::calendarSeconds()));
  // The word as the top 32 bits of a 52-bit fraction of 1.x, minus one: exactly w / 2^32.
  return static_cast<double>(nextWord()) * 0x1p-32;
}

}  // namespace pemmora
