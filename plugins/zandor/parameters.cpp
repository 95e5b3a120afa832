// The scene's moving parameters: their random rates every seven seconds and their bouncing.
#include "platform/runtime_random.h"
#include "state.h"

namespace zandor {

namespace {

constexpr double InverseRandMax = 3.051850947599719e-05;  // 1 / 32767

// A new rate with the given chance (randInt(0, chanceRange) = 0): sign first, then magnitude.
void newRealRate(Bouncing<double>& p, int32_t chanceRange, double largest) {
  if (randInt(0, chanceRange) == 0) {
    // Drawn in its own statement because C++ does not fix the order in which the two operands of
    // one product are evaluated.
    const int32_t sign = randSign();
    p.rate = sign * randReal(0, largest);
  } else {
    p.rate = 0;
  }
}

void newIntegerRate(Bouncing<int32_t>& p) {
  if (randInt(0, 2) == 0) {
    const int32_t sign = randSign();
    p.rate = sign * randInt(0, 5);
  } else {
    p.rate = 0;
  }
}

// The overshoot is dropped, not reflected: 24.95 + 0.1 with a high bound of 25 gives 25 and a rate
// of -0.1. A start value outside its bounds is pulled in even at rate 0, as d is from 0 to 20.
template <typename T>
void bounceOne(Bouncing<T>& p) {
  p.value += p.rate;
  if (p.value > p.high) {
    p.value = p.high;
    p.rate = -p.rate;
  } else if (p.value < p.low) {
    p.value = p.low;
    p.rate = -p.rate;
  }
}

}  // namespace

// The cast cuts the scaled draw before low is added: a draw of 18467 for 1..10 gives 5.636, so 1 +
// 5 = 6.
int32_t randInt(int32_t low, int32_t high) {
  return low + static_cast<int32_t>(platform::rand() * (high + 1 - low) * InverseRandMax);
}

double randReal(double low, double high) { return low + platform::rand() * (high - low) * InverseRandMax; }

int32_t randSign() { return randInt(0, 1) != 0 ? -1 : 1; }

// The order of the calls decides which draws each parameter gets: one left at rate 0 takes a
// single draw, a chosen one takes three.
void newRates(SceneParameters& scene) {
  newRealRate(scene.a, 3, 0.1);
  newRealRate(scene.b, 3, 0.1);
  newRealRate(scene.c, 3, 0.5);
  newRealRate(scene.d, 3, 0.1);
  newRealRate(scene.s, 5, 0.001);
  newRealRate(scene.w, 3, 0.001);
  for (Bouncing<int32_t>& channel : scene.line) newIntegerRate(channel);
  for (Bouncing<int32_t>& channel : scene.tint) newIntegerRate(channel);
}

void bounce(SceneParameters& scene) {
  for (Bouncing<double>* p : {&scene.a, &scene.b, &scene.c, &scene.d, &scene.s, &scene.w}) bounceOne(*p);
  for (Bouncing<int32_t>& channel : scene.line) bounceOne(channel);
  for (Bouncing<int32_t>& channel : scene.tint) bounceOne(channel);
}

}  // namespace zandor
