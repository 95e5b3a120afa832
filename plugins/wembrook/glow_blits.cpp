// The glow blits: a particle's projected disc, the sprite squeezed onto its clipped box with
// 8-bit fractions, adding the particle's colour to the canvas or taking it away.
#include <algorithm>
#include <cmath>

#include "raster.h"
#include "state.h"

namespace wembrook {
namespace {

constexpr int32_t Margin = 4;  // a centre nearer the border than this is not drawn

// Truncation toward zero; values outside int (or NaN) give a number far outside every picture.
int32_t truncated(float value) {
  if (!(std::fabs(value) < 2e9f)) return INT32_MIN / 2;
  return static_cast<int32_t>(value);
}

uint32_t colourWord(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(r & 255) << 16 | static_cast<uint32_t>(g & 255) << 8 | static_cast<uint32_t>(b & 255);
}

struct Box {
  int32_t x0, y0, nx, ny;
};

// The projected glow's box, clipped to 2 pixels inside the picture; false when nothing is drawn.
bool glowBox(const Projection& p, int32_t radius, int32_t width, int32_t height, Box& box) {
  const int32_t x0 = std::max(p.cx - radius, 2), x1 = std::min(p.cx + radius, width - 2);
  const int32_t y0 = std::max(p.cy - radius, 2), y1 = std::min(p.cy + radius, height - 2);
  if (x0 >= x1 || y0 >= y1) return false;
  box = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

bool visible(const Projection& p, int32_t width, int32_t height) {
  return p.cx >= Margin && p.cx <= width - 1 - Margin && p.cy >= Margin && p.cy <= height - 1 - Margin;
}

// Walks the whole 254-texel span of the sprite over the box and hands each canvas pixel the
// interpolated sprite intensity I (0 .. 101).
template <typename Blend>
void walkSprite(const PicGenric& sprite, uint32_t* canvas, int32_t stride, const Box& box, const Blend& blend) {
  const auto su = static_cast<int32_t>(254.0 / box.nx * 256.0), sv = static_cast<int32_t>(254.0 / box.ny * 256.0);
  const uint32_t* texels = sprite.pixels();
  for (int32_t j = 0; j < box.ny; ++j) {
    const int32_t v = j * sv, vi = v >> 8, fv = v & 255;
    const uint32_t* upper = texels + vi * SpriteSide;
    const uint32_t* lower = upper + SpriteSide;
    uint32_t* out = canvas + static_cast<ptrdiff_t>(box.y0 + j) * stride + box.x0;
    for (int32_t i = 0; i < box.nx; ++i) {
      const int32_t u = i * su, ui = u >> 8, fu = u & 255;
      // The texel to the right takes the vertical fraction and the one below the horizontal.
      const uint32_t sum = ((255 - fu) * (255 - fv) >> 8) * (upper[ui] & 255) +
                           ((255 - fu) * fv >> 8) * (upper[ui + 1] & 255) +
                           (fu * (255 - fv) >> 8) * (lower[ui] & 255) + (fu * fv >> 8) * (lower[ui + 1] & 255);
      out[i] = blend(out[i], std::min<uint32_t>(sum, 65535) >> 8);
    }
  }
}

}  // namespace

Projection ProjectParticle(const Particle& particle, int32_t width, int32_t height) {
  const float k = (particle.z + 256.0f) / 256.0f;
  return {truncated(k * particle.x + static_cast<float>(width >> 1)),
          truncated(k * particle.y + static_cast<float>(height >> 1)), truncated(k * particle.size)};
}

void AddGlow(Particle& particle, const PicGenric& sprite, uint32_t* canvas, int32_t width, int32_t height,
             int32_t stride) {
  const Projection p = ProjectParticle(particle, width, height);
  if (!visible(p, width, height)) return;
  particle.r = std::min(particle.r, 255);
  particle.g = std::min(particle.g, 255);
  particle.b = std::min(particle.b, 255);
  const uint32_t colour = colourWord(particle.r, particle.g, particle.b);
  Box box;
  if (!glowBox(p, std::min(p.radius, 253), width, height, box)) return;
  walkSprite(sprite, canvas, stride, box, [colour](uint32_t pixel, uint32_t intensity) {
    uint32_t result = pixel & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t amount = intensity * (colour >> shift & 255) >> 8;
      result |= std::min<uint32_t>(255, (pixel >> shift & 255) + amount) << shift;
    }
    return result;
  });
}

void SubtractGlow(const Particle& particle, const PicGenric& sprite, uint32_t* canvas, int32_t width,
                  int32_t height, int32_t stride) {
  const Projection p = ProjectParticle(particle, width, height);
  if (!visible(p, width, height)) return;
  const int32_t radius = std::min(p.radius, 255);
  if (radius <= 0) return;
  const uint32_t colour = colourWord(particle.r, particle.g, particle.b);
  Box box;
  if (!glowBox(p, radius, width, height, box)) return;
  walkSprite(sprite, canvas, stride, box, [colour](uint32_t pixel, uint32_t intensity) {
    uint32_t result = pixel & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t amount = intensity * (colour >> shift & 255) >> 8;
      const uint32_t byte = pixel >> shift & 255;
      result |= (byte > amount ? byte - amount : 0) << shift;
    }
    return result;
  });
}

}  // namespace wembrook
