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
  points_.resize(static_cast<size_t>(n));
  for (SeedPoint& point : points_) {
    point.x = int64_t{width} * platform::rand() / 32767;
    point.y = int64_t{height} * platform::rand() / 32767;
  }
  byX_.resize(points_.size());
  byY_.resize(points_.size());
  for (int32_t i = 0; i < n; ++i) byX_[static_cast<size_t>(i)] = byY_[static_cast<size_t>(i)] = i;
  std::sort(byX_.begin(), byX_.end(), [&](int32_t a, int32_t b) {
    return points_[static_cast<size_t>(a)].x < points_[static_cast<size_t>(b)].x;
  });
  std::sort(byY_.begin(), byY_.end(), [&](int32_t a, int32_t b) {
    return points_[static_cast<size_t>(a)].y < points_[static_cast<size_t>(b)].y;
  });
}

// The halving search starts in the middle with a quarter stride and stops on an equal key or
// when the stride reaches 0. Candidates run from max(0, position - window) up to, not including,
// min(n - 1, position + window): the last point of a sorted list is never one. A candidate
// replaces the best only when strictly nearer. Returns the best point's index.
int64_t MosaicSearch::searchWindow(const std::vector<int32_t>& sorted, bool byRow, int64_t sc,
                                   int64_t sr, int64_t window, int64_t& best) const {
  const int64_t n = static_cast<int64_t>(sorted.size());
  const int64_t target = byRow ? sr : sc;
  const auto key = [&](int64_t i) {
    const SeedPoint& p = points_[static_cast<size_t>(sorted[static_cast<size_t>(i)])];
    return byRow ? p.y : p.x;
  };
  int64_t position = n / 2, stride = n / 4;
  do {
    const int64_t value = key(position);
    if (value == target) break;
    position += target > value ? stride : -stride;
    stride /= 2;
  } while (stride != 0);
  // The strides sum to at most n / 2: the position never leaves the list.

  int64_t bestPoint = -1;
  const int64_t first = std::max<int64_t>(0, position - window);
  const int64_t end = std::min<int64_t>(n - 1, position + window);
  for (int64_t i = first; i < end; ++i) {
    const int32_t index = sorted[static_cast<size_t>(i)];
    const SeedPoint& p = points_[static_cast<size_t>(index)];
    const int64_t distance = (sr - p.y) * (sr - p.y) + (sc - p.x) * (sc - p.x);
    if (distance < best) {
      best = distance;
      bestPoint = index;
    }
  }
  return bestPoint;
}

int64_t MosaicSearch::value(int64_t sc, int64_t sr) const {
  if (points_.empty()) return -1;
  int64_t best = std::numeric_limits<int32_t>::max();
  int64_t bestPoint = 0;
  if (const int64_t found = searchWindow(byY_, true, sc, sr, rowWindow_, best); found >= 0)
    bestPoint = found;
  if (const int64_t found = searchWindow(byX_, false, sc, sr, columnWindow_, best); found >= 0)
    bestPoint = found;
  if (!(best < threshold_)) return -1;
  const SeedPoint& p = points_[static_cast<size_t>(bestPoint)];
  return 3 * (p.x + int64_t{width_} * p.y);
}

}  // namespace orbelle
