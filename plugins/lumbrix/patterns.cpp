// The stamping patterns: a ring, a bar chart and a circle of sprites that take turns, and up to
// three drifting pictures. Each fades in, holds and fades out on the system clock in ticks of
// 25 ms, and stamps with a strength that follows the music.
#include <cmath>

#include "platform/runtime_random.h"
#include "state.h"

namespace lumbrix {
namespace {

constexpr double TicksPerMillisecond = 0.04;  // a tick is 25 ms
constexpr double FixedOne = 65536.0;

// 0 .. n - 1.
int32_t randBelow(int32_t n) { return n * platform::rand() / 32768; }

// rand() x scale + offset.
double randomValue(double scale, double offset = 0.0) { return platform::rand() * scale + offset; }

constexpr double AngleScale = 0.00019174760131835937;  // 0 .. 2 pi

struct Durations {
  int32_t fadeIn, hold, fadeOut;  // the largest of each for RandBelow
};

Durations durationLimits(PatternKind kind) {
  switch (kind) {
    case PatternKind::Ring: return {200, 500, 200};
    case PatternKind::Bar:
    case PatternKind::Circle: return {100, 700, 100};
    case PatternKind::DriftingPicture: return {100, 600, 100};
  }
  return {};
}

// Strength 0..1 of the pattern now, and its phase; 0 when it has run its course.
int32_t lifetime(Pattern& pattern, double elapsed, double& strength) {
  const double total = pattern.fadeIn + pattern.hold + pattern.fadeOut;
  if (elapsed >= total) return 0;
  strength = 1.0;
  if (elapsed < pattern.fadeIn) {
    pattern.phase = 1;
    strength = elapsed / pattern.fadeIn * strength;
  } else if (elapsed < pattern.fadeIn + pattern.hold) {
    pattern.phase = 2;
  } else {
    pattern.phase = 3;
    strength = (total - elapsed) / pattern.fadeOut * strength;
  }
  return pattern.phase;
}

int32_t trunc32(double value) { return static_cast<int32_t>(value); }

void stampRing(Field& field, const Pattern& pattern, const GreyPicture& sprite, double e,
               double s, float rho) {
  const int32_t halfW = sprite.width / 2, halfH = sprite.height / 2;
  const double amplitude = s * rho * 0.0015;
  for (int i = 0; i < 14; ++i) {
    const double down = 80 * std::sin(i / pattern.s2 + e / pattern.r2 + pattern.phi2);
    const double across = 80 * std::sin(i / pattern.s1 + e / pattern.r1 + pattern.phi1);
    stamp(field, sprite, trunc32(down + 128) - halfH, trunc32(across + 128) - halfW, amplitude);
    // The same sprite mirrored through the middle of the field.
    stamp(field, sprite, -halfH - trunc32(down - 128), -halfW - trunc32(across - 128), amplitude);
  }
}

void stampBar(Field& field, const GreyPicture& sprite, double s, const Parameters& parameters) {
  const int32_t halfW = sprite.width / 2, halfH = sprite.height / 2;
  for (int i = 0; i < 8; ++i) {
    const float level = parameters.p[i];
    const double amplitude = (level * 0.0017 + 0.0005) * s;
    const int32_t column0 = trunc32((i - 3.5) * 30 + 128) - halfW;
    stamp(field, sprite, trunc32(70 * level + 128) - halfH, column0, amplitude);
    stamp(field, sprite, -halfH - trunc32(70 * level - 128), column0, amplitude);
  }
}

void stampCircle(Field& field, const Pattern& pattern, const GreyPicture& sprite, double e,
                 double s, float rho) {
  const int32_t halfW = sprite.width / 2, halfH = sprite.height / 2;
  const double amplitude = s * rho * 0.0025;
  for (int i = 0; i < 15; ++i) {
    const double gamma = i * 0.4188786666666666 + e * 0.16666666666666666;
    const int32_t row0 =
        trunc32(90 * std::sin(e / pattern.r2 + pattern.phi1) + 60 * rho * std::cos(gamma) + 128) - halfH;
    const int32_t column0 =
        trunc32(90 * std::sin(pattern.phi1 + e / pattern.r1) + 60 * rho * std::sin(gamma) + 128) - halfW;
    stamp(field, sprite, row0, column0, amplitude);
  }
}

void stampDrifting(Field& field, const Pattern& pattern, const GreyPicture& picture, double e,
                   double s, float rho) {
  const int32_t row0 = trunc32(80 * std::sin(e / pattern.s2 + pattern.phi2) + 128) - picture.height / 2;
  const int32_t column0 = trunc32(80 * std::sin(e / pattern.s1 + pattern.phi1) + 128) - picture.width / 2;
  stamp(field, picture, row0, column0, s * rho * rho * 0.0045);
}

// Draws a pattern kept in `slot` and empties the slot when the pattern is over.
void drawSlot(std::optional<Pattern>& slot, State& state, const std::vector<GreyPicture>& list,
              uint32_t nowTick) {
  if (slot && drawPattern(*slot, state.fieldA(), state.parameters, list, nowTick) == 0) slot.reset();
}

}  // namespace

void stamp(Field& field, const GreyPicture& picture, int32_t row0, int32_t column0,
           double amplitude) {
  const int64_t gain = static_cast<int64_t>(amplitude * FixedOne);
  const uint32_t base = (static_cast<uint32_t>(row0) & 255) << 8 | (static_cast<uint32_t>(column0) & 255);
  for (int32_t j = 0; j < picture.height; ++j) {
    const uint16_t* grey = picture.grey.data() + static_cast<size_t>(j) * picture.width;
    const uint32_t rowStart = base + static_cast<uint32_t>(j) * 256;
    for (int32_t k = 0; k < picture.width; ++k) {
      // Past the right edge the sprite goes on one row lower on the left; sums wrap at 16 bits.
      uint16_t& cell = field[(rowStart + static_cast<uint32_t>(k)) & 0xFFFF];
      cell = static_cast<uint16_t>(cell + ((gain * grey[k]) >> 16));
    }
  }
}

Pattern createPattern(PatternKind kind, size_t listSize, uint32_t nowTick) {
  Pattern pattern;
  pattern.kind = kind;
  pattern.startTick = nowTick;
  // The list entry is drawn even from an empty list, so that the draws that follow are the same;
  // such a pattern stamps nothing.
  const int32_t entry = randBelow(static_cast<int32_t>(listSize));
  pattern.entry = listSize > 0 ? entry : -1;
  const Durations limits = durationLimits(kind);
  pattern.fadeOut = randBelow(limits.fadeOut) + (kind == PatternKind::DriftingPicture ? 50 : 0);
  pattern.hold = randBelow(limits.hold);
  pattern.fadeIn = randBelow(limits.fadeIn);
  if (kind == PatternKind::Bar) return pattern;

  pattern.phi1 = randomValue(AngleScale);
  pattern.phi2 = randomValue(AngleScale);
  switch (kind) {
    case PatternKind::Ring:
      pattern.r1 = randomValue(0.0006103515625, 7);
      pattern.r2 = randomValue(0.0006103515625, 7);
      pattern.s1 = randomValue(0.00030517578125, 4);
      pattern.s2 = randomValue(0.00030517578125, 4);
      break;
    case PatternKind::Circle:
      pattern.r1 = randomValue(0.00091552734375, 10);
      pattern.r2 = randomValue(0.00091552734375, 10);
      pattern.s1 = randomValue(0.00030517578125, 6);
      pattern.s2 = randomValue(0.00030517578125, 6);
      break;
    default:  // drifting picture
      pattern.s1 = randomValue(0.006103515625, 40);
      pattern.s2 = randomValue(0.006103515625, 40);
      break;
  }
  // Two band indices, (rand() / 32768) x 8: always band 0, but the draws are made.
  platform::rand();
  platform::rand();
  return pattern;
}

int32_t drawPattern(Pattern& pattern, Field& field, const Parameters& parameters,
                    const std::vector<GreyPicture>& list, uint32_t nowTick) {
  // Elapsed time as an unsigned difference, so that the tick count wrapping after 49.7 days
  // cannot make it negative.
  const double e = static_cast<uint32_t>(nowTick - pattern.startTick) * TicksPerMillisecond;
  double s = 0.0;
  const int32_t phase = lifetime(pattern, e, s);
  if (phase == 0 || pattern.entry < 0 || static_cast<size_t>(pattern.entry) >= list.size())
    return phase;
  const GreyPicture& picture = list[static_cast<size_t>(pattern.entry)];
  const float rho = parameters.p[0];
  switch (pattern.kind) {
    case PatternKind::Ring: stampRing(field, pattern, picture, e, s, rho); break;
    case PatternKind::Bar: stampBar(field, picture, s, parameters); break;
    case PatternKind::Circle: stampCircle(field, pattern, picture, e, s, rho); break;
    case PatternKind::DriftingPicture: stampDrifting(field, pattern, picture, e, s, rho); break;
  }
  return phase;
}

void runPatterns(State& state, uint32_t nowTick) {
  const std::vector<GreyPicture>& sprites = state.sprites;
  if (!state.ring && !state.bar && !state.circle)
    state.ring = createPattern(PatternKind::Ring, sprites.size(), nowTick);
  drawSlot(state.ring, state, sprites, nowTick);

  if (!state.ring) {
    if (!state.bar && !state.circle) state.bar = createPattern(PatternKind::Bar, sprites.size(), nowTick);
    drawSlot(state.bar, state, sprites, nowTick);
  }
  if (!state.ring && !state.bar) {
    if (!state.circle) state.circle = createPattern(PatternKind::Circle, sprites.size(), nowTick);
    drawSlot(state.circle, state, sprites, nowTick);
  }

  // On average one new drifting picture per 700 frames in slots 1 and 2, per 400 in slot 3.
  const int32_t odds[PictureSlots] = {700, 700, 400};
  for (int slot = 0; slot < PictureSlots; ++slot) {
    std::optional<Pattern>& drifting = state.drifting[slot];
    if (!drifting && randBelow(odds[slot]) == 1)
      drifting = createPattern(PatternKind::DriftingPicture, state.pictures.size(), nowTick);
    drawSlot(drifting, state, state.pictures, nowTick);
  }
}

}  // namespace lumbrix
