// Building displacement maps from effect records.
//
// While a map is built each value is three times a source pixel index (the build unit; type 7
// alone gives a raw index) and a rebuild divides every entry by 3 when it is done. The stored
// entry is that quotient: a base map is only ever read divided by 3, so storing it divided
// changes nothing and saves a pass.
#include <cmath>
#include <limits>
#include <new>
#include <optional>

#include "maps.h"
#include "platform/row_bands.h"
#include "platform/runtime_random.h"

namespace orbelle {
namespace {

// x / divisor in double; a zero divisor gives NaN, which fails every later test.
double ratio(double x, int32_t divisor) {
  return divisor == 0 ? std::numeric_limits<double>::quiet_NaN() : x / divisor;
}

// trunc(x + 0.5) into `out`; false for values no picture index can have (and NaN or infinity).
bool rounded(double x, int64_t& out) {
  const double shifted = x + 0.5;
  if (!(std::fabs(shifted) < 2147483648.0)) return false;
  out = static_cast<int64_t>(shifted);
  return true;
}

constexpr int64_t NoValue = -1;  // the pixel keeps its own position

// 3 x (row x W + col), or NoValue when either coordinate could not be rounded.
int64_t buildValue(bool rowOk, int64_t row, bool colOk, int64_t col, int32_t width) {
  return rowOk && colOk ? 3 * (row * width + col) : NoValue;
}

// Value v of types 1-7 for destination d with source position (s, sc, sr).
int64_t typeValue(const Effect& e, int32_t width, int32_t height, int64_t d, int64_t s,
                  int64_t sc, int64_t sr) {
  const int32_t halfWidth = width / 2, halfHeight = height / 2;
  const double dx = static_cast<double>(sc - halfWidth), dy = static_cast<double>(sr - halfHeight);
  int64_t row = 0, col = 0;
  switch (e.type) {
    case 1:  // offset by halves
      return sr < halfHeight ? 3 * (s + e.p1 + int64_t{width} * e.p2)
                             : 3 * (s + e.p3 + int64_t{width} * e.p4);
    case 2: {  // turn and zoom about the centre
      const double a = std::atan2(dy, dx) + e.p1 / 1000.0;
      const double r = std::sqrt(dx * dx + dy * dy) * e.p2 / 1000.0;
      const bool rowOk = rounded(halfHeight + r * std::sin(a), row);
      const bool colOk = rounded(halfWidth + r * std::cos(a), col);
      return buildValue(rowOk, row, colOk, col, width);
    }
    case 3: {  // waves
      const bool colOk = rounded(static_cast<double>(sc) + e.p1 * std::cos(ratio(dy, e.p3)), col);
      if (!colOk) return NoValue;
      const bool rowOk = rounded(
          static_cast<double>(sr) + e.p2 * std::sin(ratio(static_cast<double>(col - halfWidth), e.p4)),
          row);
      return buildValue(rowOk, row, colOk, col, width);
    }
    case 4: {  // radial ripple
      const double rho = std::sqrt(dx * dx + dy * dy), alpha = std::atan2(dy, dx);
      const bool rowOk = rounded(
          halfHeight + rho * std::sin(alpha) * (1 - 0.001 * e.p2 * std::cos(ratio(rho, e.p4))), row);
      const bool colOk = rounded(
          halfWidth + rho * std::cos(alpha) * (1 - 0.001 * e.p1 * std::cos(ratio(rho, e.p3))), col);
      return buildValue(rowOk, row, colOk, col, width);
    }
    case 5: {  // ring ripple
      const double rho = std::sqrt(dx * dx + dy * dy);
      const bool rowOk = rounded(static_cast<double>(sr) + e.p4 * std::cos(ratio(rho, e.p2)), row);
      const bool colOk = rounded(static_cast<double>(sc) + e.p3 * std::sin(ratio(rho, e.p1)), col);
      return buildValue(rowOk, row, colOk, col, width);
    }
    case 6: {  // jitter; the draw for p1 comes first
      const int64_t q1 = (2 * int64_t{e.p1} * platform::rand()) / 32767 - e.p1;
      const int64_t q2 = (2 * int64_t{e.p2} * platform::rand()) / 32767 - e.p2;
      return 3 * ((sr + q2) * width + sc + q1);
    }
    case 7:  // raw shift: the destination index, not in build units, ignoring any base
      return d + e.p1;
  }
  return NoValue;
}

}  // namespace

bool buildMap(const Effect& effect, int32_t width, int32_t height, const DisplacementMap* base,
              DisplacementMap& map, const std::atomic<bool>& stop) {
  const int64_t pixels = int64_t{width} * height;
  map.width = width;
  map.height = height;
  map.source.resize(static_cast<size_t>(pixels));

  // A source and its four neighbours stay inside the picture: 3W <= v < 3W(H - 2); types 1 and 8
  // also keep v = 3W(H - 2).
  const int64_t low = 3 * int64_t{width}, high = 3 * int64_t{width} * (height - 2);
  const bool keepHigh = effect.type == 1 || effect.type == 8;
  const auto inRange = [&](int64_t v) {
    return v != NoValue && v >= low && (v < high || (keepHigh && v == high));
  };
  const bool mapped = effect.type >= 1 && effect.type <= 8;

  std::optional<MosaicSearch> mosaic;
  if (effect.type == 8) mosaic.emplace(effect, width, height);  // draws the seed points

  const auto buildRows = [&](int32_t firstRow, int32_t endRow) {
    for (int32_t r = firstRow; r < endRow; ++r) {
      if (stop.load(std::memory_order_relaxed)) return;
      for (int32_t c = 0; c < width; ++c) {
        const int64_t d = int64_t{r} * width + c;
        int64_t v = NoValue;
        if (mapped) {
          const int64_t s = base ? base->source[static_cast<size_t>(d)] : d;
          const int64_t sc = base ? s % width : c, sr = base ? s / width : r;
          v = mosaic ? mosaic->value(sc, sr) : typeValue(effect, width, height, d, s, sc, sr);
        }
        map.source[static_cast<size_t>(d)] = static_cast<int32_t>(mapped && inRange(v) ? v / 3 : d);
      }
    }
  };
  // Jitter draws from the generator pixel by pixel, in order: one thread. Every other type is a
  // function of the pixel alone, and its rows are spread over the processors.
  if (effect.type == 6) buildRows(0, height);
  else platform::forEachRowBand(height, platform::processorCount(), 32, buildRows);
  return !stop.load(std::memory_order_relaxed);
}

void buildMaps(MapJob& job, const std::atomic<bool>& stop) {
  job.maps.clear();
  job.maps.resize(job.effects.size());
  // Entries are 32-bit and build values reach 3 x width x height.
  const int64_t pixels = int64_t{job.width} * job.height;
  const bool buildable =
      job.width > 0 && job.height > 0 && pixels <= std::numeric_limits<int32_t>::max() / 3;
  for (size_t k = 0; buildable && k < job.effects.size(); ++k) {
    const DisplacementMap* base =
        k > 0 && job.effects[k - 1].duration == 0 ? job.maps[k - 1].get() : nullptr;
    try {
      auto map = std::make_unique<DisplacementMap>();
      if (!buildMap(job.effects[k], job.width, job.height, base, *map, stop)) return;
      job.maps[k] = std::move(map);
    } catch (const std::bad_alloc&) {
      job.maps[k] = nullptr;  // this record gets no map
    }
  }
  job.complete = true;
}

RebuildThread::~RebuildThread() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

void RebuildThread::start(MapJob job) {
  if (thread_.joinable()) thread_.join();
  job_ = std::make_unique<MapJob>(std::move(job));
  stop_.store(false, std::memory_order_relaxed);
  busy_.store(true, std::memory_order_release);
  try {
    thread_ = std::thread([this] {
      buildMaps(*job_, stop_);
      busy_.store(false, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    buildMaps(*job_, stop_);
    busy_.store(false, std::memory_order_release);
  }
}

std::unique_ptr<MapJob> RebuildThread::takeFinished() {
  if (busy()) return nullptr;
  if (thread_.joinable()) thread_.join();
  return std::move(job_);
}

std::unique_ptr<MapJob> RebuildThread::wait() {
  if (thread_.joinable()) thread_.join();
  return takeFinished();
}

}  // namespace orbelle
