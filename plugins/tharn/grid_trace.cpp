// Rays from the camera to the tube wall at the corners of the 8 x 8 blocks.
#include <algorithm>
#include <cmath>

#include "numbers.h"
#include "state.h"

namespace tharn {
namespace {

float dot(const Vec3& a, float x, float y, float z) { return a.x * x + a.y * y + a.z * z; }

// The shape step of a ray's angle: 98..158 for any angle (sine in -1..1); not-a-number, from a
// degenerate camera, gives step 0.
size_t shapeStep(float theta) {
  return static_cast<size_t>(std::clamp(truncated(std::sin(theta * 5.0922978994271171f) * 30 + 128), 0, 255));
}

}  // namespace

// Samples kept from an earlier size sit at the wrong places, so traceRows has to fill every row
// before the blocks are drawn.
void SampleGrid::resize(int32_t newColumns, int32_t newRows) {
  columns = newColumns;
  rows = newRows;
  const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  u.resize(count);
  v.resize(count);
  shade.resize(count);
}

void traceRows(SampleGrid& grid, int32_t gw, int32_t gh, const TraceView& view, int32_t firstRow, int32_t endRow) {
  const Camera& camera = view.camera;
  const Vec3& origin = camera.position;
  // The grid width cancels out: the side edges lie at wx = 7.5 / fov, 0.375 for fov 20. Using the
  // same scale for wy keeps the blocks square.
  const float scale = static_cast<float>(int64_t{gw} * view.fov) / 15;
  const float halfWidth = static_cast<float>(gw) * 0.5f, halfHeight = static_cast<float>(gh) * 0.5f;
  const auto falloff = static_cast<float>(view.falloff);
  for (int32_t i = firstRow; i < endRow; ++i) {
    const float wy = (halfHeight - static_cast<float>(i)) / scale;
    for (int32_t j = 0; j <= gw; ++j) {
      const float wx = (static_cast<float>(j) - halfWidth) / scale;
      float dx = dot(camera.right, wx, wy, 1), dy = dot(camera.upright, wx, wy, 1), dz = dot(camera.forward, wx, wy, 1);
      const float theta = std::atan2(dx, dy);
      const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
      dx /= length, dy /= length, dz /= length;
      // R follows from the ray's direction, not from where it lands, so each ray meets a plain
      // round cylinder of its own and one quadratic solves it.
      const float R = view.shape[shapeStep(theta)];

      // The wall: the cylinder of radius R about the z axis.
      const float a2 = dx * dx + dy * dy;
      const float bq = 2 * (origin.x * dx + origin.y * dy);
      const float cq = origin.x * origin.x + origin.y * origin.y - R * R;
      // With the camera inside the cylinder cq is negative, so s exceeds |bq| and the first root
      // lies ahead. A ray that misses has a negative discriminant: t is not-a-number and all three
      // samples become 0.
      const float s = std::sqrt(bq * bq - 4 * a2 * cq);
      const float den = 2 * a2 + 0.000001f;
      float t = (s - bq) / den;
      if (!(t > 0)) t = (-bq - s) / den;
      const float hx = origin.x + t * dx, hy = origin.y + t * dy, hz = origin.z + t * dz;

      const float u = std::fabs(hz) * 0.1f;
      // Angles of pi and -pi both give v = twist, so interpolating across that line does not sweep
      // through the texture.
      const float v = std::fabs(std::atan2(hy, hx) * view.twist * 0.31830988618376971f);
      // This is darkness: 255 at the camera's depth. With falloff 40 and R = 350 it drops 2.5 per
      // unit and reaches 0 after 102.
      const float shade =
          std::clamp(255 - std::fabs(hz - origin.z) * 100 / falloff + (R - 350) * 0.5f, 0.0f, 255.0f);
      const size_t at = grid.index(i, j);
      grid.u[at] = truncated(u * 32);
      grid.v[at] = truncated(v * 32);
      grid.shade[at] = truncated(shade * 32);
    }
  }
}

}  // namespace tharn
