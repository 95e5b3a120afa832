// Map type 8: a mosaic of random seed points. Each pixel looks for the nearest seed point among a
// window of the points sorted by row around its own row, and a window of the points sorted by
// column around its own column; when the nearest is close enough, the pixel takes its colour.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "maps.h"
#include "platform/runtime_random.h"

namespace orbelle {

MosaicSearch::MosaicSearch(const Effect& effect, int32_t width, int32_t height)
    : width_(width),
      // Half-widths of the two windows; negative ones leave a window empty.
      rowWindow_(std::min(effect.p3, MaxSeedWindow)),
      columnWindow_(std::min(effect.p2, MaxSeedWindow)),
      threshold_(effect.p4) {
  const int32_t n = std::clamp(effect.p1, 0, MaxSeedPoints);  // below 1: the identity map
  std::vector<SeedPoint> points(static_cast<size_t>(n));
  for (SeedPoint& point : points) {
    point.x = int64_t{width} * platform::rand() / 32767;
    point.y = int64_t{height} * platform::rand() / 32767;
  }
  if (!points.empty()) firstPoint_ = points[0];
  byX_ = points;
  byY_ = points;
  std::sort(byX_.begin(), byX_.end(), [](const SeedPoint& a, const SeedPoint& b) { return a.x < b.x; });
  std::sort(byY_.begin(), byY_.end(), [](const SeedPoint& a, const SeedPoint& b) { return a.y < b.y; });
}

// The halving search starts in the middle with a quarter stride and stops on an equal key or
// when the stride reaches 0 (the strides sum to at most n / 2: the position stays in the list).
// Candidates run from max(0, position - window) up to, not including, min(n - 1, position +
// window): the last point of a sorted list is never one.
void MosaicSearch::searchWindow(const std::vector<SeedPoint>& sorted, bool byRow, int64_t sc,
                                int64_t sr, int64_t window, int64_t& best,
                                SeedPoint& bestPoint) const {
  const int64_t n = static_cast<int64_t>(sorted.size());
  const int64_t target = byRow ? sr : sc;
  int64_t position = n / 2, stride = n / 4;
  do {
    const SeedPoint& p = sorted[static_cast<size_t>(position)];
    const int64_t value = byRow ? p.y : p.x;
    if (value == target) break;
    position += target > value ? stride : -stride;
    stride /= 2;
  } while (stride != 0);

  const int64_t first = std::max<int64_t>(0, position - window);
  const int64_t end = std::min<int64_t>(n - 1, position + window);
  for (int64_t i = first; i < end; ++i) {
    const SeedPoint& p = sorted[static_cast<size_t>(i)];
    const int64_t distance = (sr - p.y) * (sr - p.y) + (sc - p.x) * (sc - p.x);
    if (distance < best) {
      best = distance;
      bestPoint = p;
    }
  }
}

int64_t MosaicSearch::value(int64_t sc, int64_t sr) const {
  if (byY_.empty()) return -1;
  int64_t best = std::numeric_limits<int32_t>::max();
  SeedPoint bestPoint = firstPoint_;
  searchWindow(byY_, true, sc, sr, rowWindow_, best, bestPoint);
  searchWindow(byX_, false, sc, sr, columnWindow_, best, bestPoint);
  if (!(best < threshold_)) return -1;
  return 3 * (bestPoint.x + int64_t{width_} * bestPoint.y);
}

}  // namespace orbelle
