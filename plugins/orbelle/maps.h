#pragma once
// Displacement maps: for every pixel of the working picture, the index of the pixel it takes its
// colour from. Built from effect records, on the render thread or on a background thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace orbelle {

// An effect record's numbers, in file order.
struct Effect {
  int32_t type = 1;      // map type 1..8; anything else is the identity
  int32_t fade = 1;      // taken from each colour channel per frame
  int32_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
  int32_t extra = 40;    // becomes EffectT when the effect becomes current
  int32_t duration = 1;  // frames; 0: never current, its map is the next record's base

  bool operator==(const Effect&) const = default;
};

// Limits on what one effect can ask of a map build (beyond them a build would take minutes).
inline constexpr int32_t MaxEffects = 16;        // records read from a file
inline constexpr int32_t MaxSeedPoints = 65536;  // type 8's point count
inline constexpr int32_t MaxSeedWindow = 64;     // type 8's search half-widths p2 and p3

struct DisplacementMap {
  int32_t width = 0, height = 0;
  std::vector<int32_t> source;  // width x height source pixel indexes, row-major
};

// Source index of every destination pixel for one effect at width x height. `base` is the
// previous record's map when that record has duration 0 (else null). Rand() draws (types 6 and
// 8) come from the calling thread's generator. Returns false when `stop` was raised meanwhile.
bool buildMap(const Effect& effect, int32_t width, int32_t height, const DisplacementMap* base,
              DisplacementMap& map, const std::atomic<bool>& stop);

// Type 8: a mosaic of p1 random seed points (at most MaxSeedPoints, drawn when constructed);
// each pixel takes the colour of a near seed point.
class MosaicSearch {
 public:
  MosaicSearch(const Effect& effect, int32_t width, int32_t height);
  // 3 x the nearest found point's pixel index for a source position, or -1 for the identity.
  int64_t value(int64_t sc, int64_t sr) const;

 private:
  struct SeedPoint {
    int64_t x, y;
  };
  // Searches one sorted list; a strictly nearer candidate replaces `best` and `bestPoint`.
  void searchWindow(const std::vector<SeedPoint>& sorted, bool byRow, int64_t sc, int64_t sr,
                    int64_t window, int64_t& best, SeedPoint& bestPoint) const;

  int32_t width_;
  int64_t rowWindow_, columnWindow_, threshold_;
  SeedPoint firstPoint_{};               // the best point until a candidate is nearer
  std::vector<SeedPoint> byX_, byY_;     // the points sorted by column and by row
};

// The maps of a list of effects at one size.
struct MapJob {
  int32_t width = 0, height = 0;
  std::vector<Effect> effects;
  std::vector<std::unique_ptr<DisplacementMap>> maps;  // one per effect; null if not allocated
  bool complete = false;
};
void buildMaps(MapJob& job, const std::atomic<bool>& stop);

// One background rebuild at a time. busy() is raised by start() and lowered by the thread when
// all maps are built; the render thread reads the job only after it saw busy() lowered.
class RebuildThread {
 public:
  RebuildThread() = default;
  RebuildThread(const RebuildThread&) = delete;
  RebuildThread& operator=(const RebuildThread&) = delete;
  // Stops a running build and waits for its thread: no thread outlives the library.
  ~RebuildThread();

  bool busy() const { return busy_.load(std::memory_order_acquire); }
  // Raises busy() and builds `job` on a new thread; builds it on the calling thread instead when
  // no thread can be started.
  void start(MapJob job);
  // The finished job (and the thread joined), or null while a build runs or none was started.
  std::unique_ptr<MapJob> takeFinished();
  // Waits for a running build, then as takeFinished().
  std::unique_ptr<MapJob> wait();

 private:
  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  std::unique_ptr<MapJob> job_;
  std::thread thread_;
};

}  // namespace orbelle
