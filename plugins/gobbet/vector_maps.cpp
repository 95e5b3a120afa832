// The three vector fields behind the warped regions, sized to the frame. Each sample (row i,
// column j) sits at x = (2j - mw) / mw, y = (2i - mh) / mh, both in -1 .. just under 1.
#include <cmath>

#include "state.h"

namespace gobbet {

namespace {

constexpr double Fixed = 65536;  // 16.16

// Fills an mw x mh map from field(x, y, dx, dy), which leaves (0, 0) where it does not apply.
template <typename Field>
void fill(VectorMap& map, int32_t mw, int32_t mh, const Field& field) {
  map.width = mw;
  map.height = mh;
  const size_t samples = static_cast<size_t>(mw) * static_cast<size_t>(mh);
  map.dx.assign(samples, 0);
  map.dy.assign(samples, 0);
  for (int32_t i = 0; i < mh; ++i) {
    const double y = static_cast<double>(2 * i - mh) / mh;
    for (int32_t j = 0; j < mw; ++j) {
      const double x = static_cast<double>(2 * j - mw) / mw;
      const size_t at = static_cast<size_t>(i) * mw + j;
      field(x, y, map.dx[at], map.dy[at]);
    }
  }
}

}  // namespace

void buildVectorMaps(std::array<VectorMap, 3>& maps, int32_t width, int32_t height) {
  // A bulge: pushed out from the middle, strongest half-way to the rim.
  fill(maps[0], width / 4, height / 4, [](double x, double y, int32_t& dx, int32_t& dy) {
    const double d = x * x + y * y;
    if (!(d > 0 && d < 1)) return;
    const double strength = -256 * d * (1 - d);
    dx = static_cast<int32_t>(strength * x / d * Fixed);
    dy = static_cast<int32_t>(strength * y / d * Fixed);
  });
  // A wide band bending sideways and up and down in waves.
  fill(maps[1], width * 65 / 100, height / 5, [](double x, double y, int32_t& dx, int32_t& dy) {
    const double r = std::sqrt(x * x + y * y);
    if (!(r < 1)) return;
    dx = static_cast<int32_t>(x * (1 - r) * 256 * Fixed);
    dy = static_cast<int32_t>((1 - r) * (std::cos(3.5 * x) - 0.5) * 180 * Fixed);
  });
  // A band waving up and down only.
  fill(maps[2], 2 * width / 3, height / 5, [](double x, double y, int32_t& dx, int32_t& dy) {
    const double d = x * x + y * y;
    if (!(d < 1)) return;
    dx = 0;
    dy = static_cast<int32_t>((1 - d) * -std::cos(4.5 * x) * 150 * Fixed);
  });
}

}  // namespace gobbet
