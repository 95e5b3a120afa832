#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/runtime_random.h"
#include "state.h"

namespace lumbrix {
namespace {

int cell(int row, int column) { return row * 256 + column; }

// The runtime generator worked by hand.
class Draws {
 public:
  explicit Draws(uint32_t seed) : state_(seed) {}
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>(state_ >> 16 & 0x7FFF);
  }
  int below(int n) { return n * next() / 32768; }

 private:
  uint32_t state_;
};

GreyPicture flat(int32_t width, int32_t height, uint16_t grey) {
  return {width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height, grey)};
}

TEST(LumbrixPatterns, CreationDrawsInTheirOrder) {
  platform::srand(4242);
  Draws draws(4242);
  const Pattern ring = createPattern(PatternKind::Ring, 7, 5000);
  EXPECT_EQ(ring.entry, draws.below(7));
  EXPECT_EQ(ring.fadeOut, draws.below(200));
  EXPECT_EQ(ring.hold, draws.below(500));
  EXPECT_EQ(ring.fadeIn, draws.below(200));
  EXPECT_DOUBLE_EQ(ring.phi1, draws.next() * 0.00019174760131835937);
  EXPECT_DOUBLE_EQ(ring.phi2, draws.next() * 0.00019174760131835937);
  EXPECT_DOUBLE_EQ(ring.r1, draws.next() * 0.0006103515625 + 7);
  EXPECT_DOUBLE_EQ(ring.r2, draws.next() * 0.0006103515625 + 7);
  EXPECT_DOUBLE_EQ(ring.s1, draws.next() * 0.00030517578125 + 4);
  EXPECT_DOUBLE_EQ(ring.s2, draws.next() * 0.00030517578125 + 4);
  EXPECT_EQ(ring.startTick, 5000u);
  draws.next();  // two band indices, always 0
  draws.next();
  EXPECT_EQ(platform::rand(), draws.next());

  const Pattern bar = createPattern(PatternKind::Bar, 7, 0);  // no angles, no band draws
  draws.next();
  EXPECT_EQ(bar.fadeOut, draws.below(100));
  EXPECT_EQ(bar.hold, draws.below(700));
  EXPECT_EQ(bar.fadeIn, draws.below(100));
  EXPECT_EQ(platform::rand(), draws.next());

  const Pattern picture = createPattern(PatternKind::DriftingPicture, 3, 0);
  EXPECT_EQ(picture.entry, draws.below(3));
  EXPECT_EQ(picture.fadeOut, draws.below(100) + 50);
  EXPECT_EQ(picture.hold, draws.below(600));
  EXPECT_EQ(picture.fadeIn, draws.below(100));
  for (int i = 0; i < 4 + 2; ++i) draws.next();  // angles, periods, band indices
  EXPECT_EQ(platform::rand(), draws.next());

  // From an empty list the entry is drawn all the same, and the pattern names no picture.
  const Pattern empty = createPattern(PatternKind::Circle, 0, 0);
  EXPECT_EQ(empty.entry, -1);
  for (int i = 0; i < 4 + 6 + 2; ++i) draws.next();
  EXPECT_EQ(platform::rand(), draws.next());
}

// A bar of 1 x 1 sprites with every band at 1 stamps rows 198 and 58, columns 23, 53 ... 233, at
// amplitude 0.0022 x strength.
TEST(LumbrixPatterns, FadeInHoldAndFadeOutSetPhaseAndStrength) {
  struct Case {
    const char* what;
    int32_t fadeIn, hold, fadeOut;
    uint32_t startTick, nowTick;
    int32_t phase;
    uint16_t stamped;  // at (198, 23): (trunc(0.0022 s x 65536) x 65280) >> 16
  };
  const Case cases[] = {
      {"fade-in 0 starts held at full strength", 0, 10, 10, 1000, 1000, 2, 143},
      {"nothing to live is over at once", 0, 0, 0, 1000, 1000, 0, 0},
      {"half-way into the fade-in", 20, 10, 10, 1000, 1250, 1, 71},
      {"held", 20, 10, 10, 1000, 1500, 2, 143},
      {"half-way out", 10, 10, 20, 1000, 1750, 3, 71},
      {"over", 10, 10, 20, 1000, 2000, 0, 0},
      // 512 ms after a start just before the tick count wrapped.
      {"across the tick count's wrap", 0, 100, 0, 0xFFFFFF00u, 0x100u, 2, 143},
  };
  const std::vector<GreyPicture> sprites = {flat(1, 1, 65280)};
  Parameters parameters;  // every band ratio 1
  for (const Case& c : cases) {
    auto field = std::make_unique<Field>();
    field->fill(0);
    Pattern bar;
    bar.kind = PatternKind::Bar;
    bar.entry = 0;
    bar.fadeIn = c.fadeIn;
    bar.hold = c.hold;
    bar.fadeOut = c.fadeOut;
    bar.startTick = c.startTick;
    EXPECT_EQ(drawPattern(bar, *field, parameters, sprites, c.nowTick), c.phase) << c.what;
    EXPECT_EQ((*field)[cell(198, 23)], c.stamped) << c.what;
    EXPECT_EQ((*field)[cell(58, 233)], c.stamped) << c.what;
  }
}

TEST(LumbrixPatterns, InSilenceOnlyTheBarsConstantPartIsStamped) {
  Parameters silent;
  for (int band = 0; band < Bands; ++band) silent.p[band] = 0.0f;
  const std::vector<GreyPicture> sprites = {flat(1, 1, 65280)};
  for (const PatternKind kind : {PatternKind::Ring, PatternKind::Circle, PatternKind::DriftingPicture}) {
    auto field = std::make_unique<Field>();
    field->fill(0);
    Pattern pattern;
    pattern.kind = kind;
    pattern.entry = 0;
    pattern.hold = 100;
    pattern.r1 = pattern.r2 = pattern.s1 = pattern.s2 = 10;
    EXPECT_EQ(drawPattern(pattern, *field, silent, sprites, 0), 2);
    EXPECT_EQ(*std::max_element(field->begin(), field->end()), 0) << "kind " << int(kind);
  }
  // Amplitude 0.0005: trunc(32.8) x 65280 >> 16 = 31, twice on row 128 (the stamp and its mirror).
  auto field = std::make_unique<Field>();
  field->fill(0);
  Pattern bar;
  bar.kind = PatternKind::Bar;
  bar.entry = 0;
  bar.hold = 100;
  EXPECT_EQ(drawPattern(bar, *field, silent, sprites, 0), 2);
  for (const int column : {23, 53, 83, 113, 143, 173, 203, 233}) EXPECT_EQ((*field)[cell(128, column)], 62);
}

TEST(LumbrixPatterns, StampsWrapAcrossEdgesAndSixteenBits) {
  auto field = std::make_unique<Field>();
  field->fill(0);
  (*field)[cell(0, 0)] = 65500;
  // 3 x 2 at (255, 254): the first row runs off the right edge into the next row (row 0, as the
  // field wraps), the second row starts on row 0.
  const GreyPicture sprite = flat(3, 2, 65280);
  stamp(*field, sprite, 255, 254, 0.5);  // adds (32768 x 65280) >> 16 = 32640
  const std::vector<int> touched = {cell(255, 254), cell(255, 255), cell(0, 0),
                                    cell(0, 254),   cell(0, 255),   cell(1, 0)};
  for (const int i : touched) {
    const uint16_t expected = i == cell(0, 0) ? static_cast<uint16_t>(65500 + 32640) : 32640;
    EXPECT_EQ((*field)[i], expected) << "cell " << i;
  }
  int stamped = 0;
  for (const uint16_t value : *field) stamped += value != 0;
  EXPECT_EQ(stamped, 6);

  // Negative corners wrap the same way: (-1, -2) is (255, 254).
  auto other = std::make_unique<Field>();
  other->fill(0);
  (*other)[cell(0, 0)] = 65500;
  stamp(*other, sprite, -1, -2, 0.5);
  EXPECT_EQ(*other, *field);
}

TEST(LumbrixPatterns, RingBarAndCircleTakeTurns) {
  auto state = std::make_unique<State>();
  platform::srand(99);
  // Each frame long after the last, so that every pattern is over at its next draw.
  const char* expected[] = {"ring", "bar", "circle", "", "ring", "bar", "circle", ""};
  uint32_t now = 1000;
  for (const char* kind : expected) {
    runPatterns(*state, now);
    const std::string seen = state->ring ? "ring" : state->bar ? "bar" : state->circle ? "circle" : "";
    EXPECT_EQ(seen, kind) << "at " << now;
    EXPECT_LE(int(state->ring.has_value()) + state->bar.has_value() + state->circle.has_value(), 1);
    now += 100000;
  }
}

TEST(LumbrixPatterns, WithoutSpritesOrPicturesNothingIsStamped) {
  auto state = std::make_unique<State>();
  platform::srand(3);
  bool driftingSeen = false;
  for (uint32_t now = 0; now < 3000 * 40; now += 40) {
    runPatterns(*state, now);
    driftingSeen = driftingSeen || state->drifting[0] || state->drifting[1] || state->drifting[2];
  }
  EXPECT_EQ(*std::max_element(state->fieldA().begin(), state->fieldA().end()), 0);
  EXPECT_TRUE(driftingSeen) << "drifting pictures still come and go, stamping nothing";
}

}  // namespace
}  // namespace lumbrix
