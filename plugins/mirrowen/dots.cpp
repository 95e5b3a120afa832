// The dots: cones of colour added into a texture that loses a little of every colour each frame.
#include <algorithm>

#include "state.h"

namespace mirrowen {
namespace {

constexpr std::array<uint32_t, 13> DotPalette = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00,
                                                 0xFF00FF, 0x00FFFF, 0x8080FF, 0x80FF80, 0xFF8080,
                                                 0xFFFF80, 0xFF80FF, 0x80FFFF};
constexpr uint32_t FadeStep = 3;  // per colour byte and frame: black after at most 85 frames

}  // namespace

void fadeDots(Texture& dots) {
  for (uint32_t& texel : dots) {
    uint32_t faded = texel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t byte = texel >> shift & 0xFF;
      faded |= (byte > FadeStep ? byte - FadeStep : 0) << shift;
    }
    texel = faded;
  }
}

void addDot(Texture& dots, const RootTable& root, int32_t x, int32_t y, int32_t r, uint32_t colour) {
  for (int32_t i = y - r; i < y + r; ++i) {
    for (int32_t j = x - r; j < x + r; ++j) {
      const int32_t e = isqrt(root, int64_t{i - y} * (i - y) + int64_t{j - x} * (j - x));
      if (e > r) continue;
      uint32_t& texel = dots[(i & 255) * TextureSide + (j & 255)];
      uint32_t sum = texel & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int32_t b = static_cast<int32_t>(colour >> shift & 0xFF);
        const int32_t added = b - e * b / r;  // brightest at the centre
        sum |= static_cast<uint32_t>(std::min(255, static_cast<int32_t>(texel >> shift & 0xFF) + added)) << shift;
      }
      texel = sum;
    }
  }
}

void paintDots(State& state, const FrameData& frame) {
  state.energy += frame.spectrum[0][0] + frame.spectrum[0][1] + frame.spectrum[1][0] + frame.spectrum[1][1];
  fadeDots(state.textures->dots);
  // At least 1 once read; the 150 before any read keeps the loop finite too.
  const int32_t dotDiv = std::max(1, state.settings.dotDiv);
  MersenneTwister& random = state.random;
  while (state.energy > dotDiv) {
    const auto x = static_cast<int32_t>(random.below(256));
    const auto y = static_cast<int32_t>(random.below(256));
    const auto r = static_cast<int32_t>(random.below(20)) + 5;
    const uint32_t colour = DotPalette[random.below(DotPalette.size())];
    addDot(state.textures->dots, state.tables->root, x, y, r, colour);
    state.energy -= dotDiv;
  }
}

}  // namespace mirrowen
