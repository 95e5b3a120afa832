#pragma once
// Wembrook's raster layer: the two frame canvases, the 256 x 256 glow sprite, the projection of
// a particle, the glow blits that add or take away light, the zoom that carries a canvas into
// the next frame and the blend that shows it.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace wembrook {

struct Particle;

// A frame canvas: width x height pixel words without gaps.
class PicGenMini {
 public:
  // Replaces the pixels by a block of the new size, cleared to black. Returns 0, or -1 when the
  // block cannot be had (the canvas is then empty).
  int32_t Create(int32_t width, int32_t height);
  void Release();

  uint32_t* pixels() const { return pixels_.get(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool empty() const { return !pixels_; }

 private:
  std::unique_ptr<uint32_t[]> pixels_;
  int32_t width_ = 0, height_ = 0;
};

// A picture: the glow sprite.
class PicGenric {
 public:
  // 0 and nothing changed when the size is the stored one; otherwise 1 after allocating (the
  // pixels are not cleared), or 0 with an invalid picture when the block cannot be had.
  int32_t Create(int32_t width, int32_t height);
  void Release();

  bool valid() const { return valid_; }
  uint32_t* pixels() const { return pixels_.get(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  bool valid_ = false;
  int32_t width_ = 0, height_ = 0;
  std::unique_ptr<uint32_t[]> pixels_;
};

inline constexpr int32_t SpriteSide = 256;

// Fills the 256 x 256 grey glow sprite: 102 at the centre falling linearly to 0 at radius 128.
bool buildGlowSprite(PicGenric& sprite);

struct Projection {
  int32_t cx, cy, radius;
};
// Perspective: k = (z + 256) / 256 scales the offset from the centre and the size. Positions
// beyond the range of int land far outside every picture.
Projection ProjectParticle(const Particle& particle, int32_t width, int32_t height);

// The particle's glow added to (or taken from) a canvas whose rows are `stride` pixels apart.
// AddGlow limits the particle's colour components to 255 and stores them back.
void AddGlow(Particle& particle, const PicGenric& sprite, uint32_t* canvas, int32_t width, int32_t height,
             int32_t stride);
void SubtractGlow(const Particle& particle, const PicGenric& sprite, uint32_t* canvas, int32_t width,
                  int32_t height, int32_t stride);

// Which code zooms: the best the processor has, or one named (for tests; Avx2 only where the
// processor has it). Every one gives the same picture.
enum class ZoomLanes { Best, Sse2, Avx2 };
// Bilinear magnification of `source` about its centre by 1 / zx across and 1 / zy down into
// `destination`, 0 < zx, zy <= 1.
void ZoomCanvas(float zx, float zy, uint32_t* destination, const uint32_t* source, int32_t width,
                int32_t height, int32_t stride, ZoomLanes lanes = ZoomLanes::Best);
// host = half the host plus half the canvas, byte by byte.
void PresentCanvas(uint32_t* host, int32_t pitch, const uint32_t* canvas, int32_t width, int32_t height);

}  // namespace wembrook
