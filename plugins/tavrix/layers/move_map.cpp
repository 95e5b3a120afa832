// Move-script bindings, the per-pixel source points, the zoom map, the decay table and the
// resampling of the picture through a map.
#include "layers/move_map.h"

#include <algorithm>
#include <cmath>

#include "platform/row_bands.h"
#include "platform/runtime_random.h"
#include "script/runtime.h"
#include "state.h"
#include "text_masks.h"

namespace tavrix {

const char* const DefaultMoveScript =
    "(declare init (set $usePolar 1) (set $useAspect 1) (set $a0 (+ 2 (rnd 16))) "
    "(set $a1 (+ .002 (rnd .02))) (set $a2 (+ .002 (rnd .006)))) "
    "(declare move (set $srcRadius (pos (- $radius $a2))) "
    "(set $srcTheta (+ $theta (* $a1 (sin (* $a0 $radius))))))";

void IndexBuffers::allocate(int32_t width, int32_t height) {
  // The width must be stored first, since margin() reads it below. A 4x3 picture has margins of 5
  // bytes and takes 22 in all.
  width_ = width;
  height_ = height;
  const size_t size = static_cast<size_t>(width) * height + 2 * margin();
  first_.assign(size, 0);
  second_.assign(size, 0);
  swapped_ = false;
}

void BuildDecayTable(DecayTable& table) {
  for (int i = 0; i < 256; ++i) {
    // Each entry draws its own factor: 255 becomes 242 to 254, and 1 becomes 0. Neighbouring
    // entries can therefore come out equal or in reverse order.
    table[i] = static_cast<uint8_t>(i * (0.95 + (platform::rand() % 500) / 10000.0));
  }
}

void FillZoomMap(MoveMap& map, int32_t width, int32_t height) {
  map.resize(static_cast<size_t>(width) * height);
  // The centre pixel maps to itself; a pixel 100 columns to its right reads from about 98.4
  // columns to the right, so the picture grows outward.
  const int32_t cx = width / 2, cy = height / 2;
  MapEntry* entry = map.data();
  for (int32_t i = 0; i < height; ++i) {
    for (int32_t j = 0; j < width; ++j) {
      *entry++ = {(j - cx) * 64500 + cx * 65536, (i - cy) * 64500 + cy * 65536};
    }
  }
}

void SetUpMoveScript(Script& script) {
  quarbel::ScriptContext& context = *script.context;
  quarbel::RunCommonSetUp(context);
  MoveBinding& b = script.move;
  const auto cell = [&](const char* name) { return quarbel::FindVariable(context, name); };
  b.x = cell("X");
  b.y = cell("Y");
  b.radius = cell("Radius");
  b.theta = cell("Theta");
  b.srcX = cell("SrcX");
  b.srcY = cell("SrcY");
  b.srcRadius = cell("SrcRadius");
  b.srcTheta = cell("SrcTheta");
  const auto flag = [&](const char* name) { return quarbel::GetVariable(context, name) != 0; };
  b.requireRadius = flag("RequireRadius");
  b.requireTheta = flag("RequireTheta");
  b.usePolar = flag("UsePolar");
  b.useAspect = flag("UseAspect");
  // Polar scripts are read back through SrcRadius and SrcTheta, so both must be preset for each
  // pixel; otherwise a script that sets just one would use the other from an earlier pixel.
  if (b.usePolar) b.requireRadius = b.requireTheta = true;
  b.move = quarbel::FindDeclaration(context, "move");
}

MapEntry SourcePoint(Script& script, int32_t width, int32_t height, int32_t column, int32_t row) {
  const MoveBinding& b = script.move;
  double hs = width / 2.0, vs = height / 2.0;
  // One scale for both axes keeps circles round: at 1920x1080, x spans -1 to 1 but y only -0.5625
  // to 0.5625. Without it both axes span -1 to 1.
  if (b.useAspect) hs = vs = std::max(hs, vs);
  double x = (column - width / 2.0) / hs, y = (row - height / 2.0) / vs;
  // The source cells start at the pixel's own position, so a coordinate the script leaves alone
  // stays unmoved. Without a move declaration the pixel maps to itself.
  if (b.move) {
    *b.x = *b.srcX = x;
    *b.y = *b.srcY = y;
    if (b.requireRadius) *b.radius = *b.srcRadius = std::sqrt(x * x + y * y);
    if (b.requireTheta) *b.theta = *b.srcTheta = std::atan2(y, x);
    quarbel::Evaluate(*script.context, b.move);
    if (b.usePolar) {
      x = std::cos(*b.srcTheta) * *b.srcRadius;
      y = std::sin(*b.srcTheta) * *b.srcRadius;
    } else {
      x = *b.srcX;
      y = *b.srcY;
    }
  }
  // Limited to the picture; NaN becomes 0.
  double px = width / 2.0 + x * hs, py = height / 2.0 + y * vs;
  if (!(px >= 0)) px = 0;
  // Stopping at width - 1 leaves a fraction of 0 in the last column, so the neighbour read beyond
  // it gets no weight. The last row works the same way.
  if (px > width - 1) px = width - 1;
  if (!(py >= 0)) py = 0;
  if (py > height - 1) py = height - 1;
  return {static_cast<int32_t>(px * 65536), static_cast<int32_t>(py * 65536)};
}

// The work spreads over many calls: rowsDone and the resume fields carry the position from one
// frame to the next, and the scheduler sets rowsDone to 0 to start a new map.
int ComputeMapRows(State& state, double budget) {
  MapScheduler& maps = state.maps;
  Script* script = maps.computingScript;
  if (!script) return -1;
  const int32_t width = maps.width, height = maps.height;
  // The target is a map that ApplyMoveMap is not reading: merging blends mapA and mapB, while the
  // other mode computes into mapB only when no fade is running.
  MoveMap& target = state.settings.constantMerge ? maps.mapC : maps.mapB;
  while (budget > 0) {
    // A finished map keeps returning 1 without further work until the scheduler resets rowsDone,
    // which is how a map is held.
    if (maps.rowsDone >= height) return 1;
    const int32_t row = maps.rowsDone;
    // A resume column counts only for the row and size it was saved with. After a stop in row 40
    // at column 300, a restart at row 0 begins at column 0.
    if (width != maps.resumeWidth || height != maps.resumeHeight || row != maps.resumeRow) {
      maps.resumeColumn = 0;
      maps.resumeWidth = width;
      maps.resumeHeight = height;
      maps.resumeRow = row;
    }
    const double start = state.budgetClock();
    double elapsed = 0;
    bool finished = true;
    MapEntry* entries = target.data() + static_cast<size_t>(row) * width;
    for (int32_t column = maps.resumeColumn; column < width; ++column) {
      if ((column - maps.resumeColumn) % MapClockInterval == 0) {
        elapsed = state.budgetClock() - start;
        if (elapsed > budget) {
          maps.resumeColumn = column;
          finished = false;
          break;
        }
      }
      entries[column] = SourcePoint(*script, width, height, column, row);
    }
    // An interrupted row has used more than the budget, so this goes below 0 and ends the loop.
    // The pixels after a row's last clock reading are not charged.
    budget -= elapsed;
    if (finished) {
      maps.resumeColumn = 0;
      ++maps.rowsDone;
    }
  }
  return 0;
}

namespace {

// Rows of the resampling: bilinear in 16.16 from `from`, then decayed, into `to`. With Blend the
// source is the weighted mean of the two maps' entries.
template <bool Blend>
void resampleRows(const MapScheduler& maps, const DecayTable& decay, const uint8_t* from,
                  uint8_t* to, int32_t width, int32_t firstRow, int32_t endRow) {
  // The weights add up to 256. With blendWeight 64, source columns 10 in mapA and 20 in mapB meet
  // at (10 * 64 + 20 * 192) / 256 = 17.5.
  const uint64_t weightA = static_cast<uint64_t>(maps.blendWeight), weightB = 256 - weightA;
  for (int32_t row = firstRow; row < endRow; ++row) {
    const size_t rowStart = static_cast<size_t>(row) * width;
    const MapEntry* a = maps.mapA.data() + rowStart;
    const MapEntry* b = maps.mapB.data() + rowStart;
    uint8_t* out = to + rowStart;
    for (int32_t column = 0; column < width; ++column) {
      uint32_t sx = static_cast<uint32_t>(a[column].x), sy = static_cast<uint32_t>(a[column].y);
      if constexpr (Blend) {
        // Unsigned shifts; 64 bits so that pictures wider than 4096 pixels cannot wrap.
        sx = static_cast<uint32_t>(((static_cast<uint32_t>(b[column].x) >> 4) * weightB + (sx >> 4) * weightA) >> 4);
        sy = static_cast<uint32_t>(((static_cast<uint32_t>(b[column].y) >> 4) * weightB + (sy >> 4) * weightA) >> 4);
      }
      const int32_t fx = static_cast<int32_t>(sx & 65535), fy = static_cast<int32_t>(sy & 65535);
      // The right neighbour of the last column is the next row's first pixel; below the last
      // row lies the zero margin.
      const uint8_t* p = from + static_cast<size_t>(sy >> 16) * width + (sx >> 16);
      const int32_t p0 = p[0], p1 = p[1], pw = p[width], pw1 = p[width + 1];
      // Half way between 100 and 200, fx is 32768 and the result is 150. The product is at most
      // 255 * 65535, which fits 32 bits.
      const int32_t top = p0 + (((p1 - p0) * fx) >> 16);
      const int32_t bottom = pw + (((pw1 - pw) * fx) >> 16);
      out[column] = decay[static_cast<uint8_t>(top + (((bottom - top) * fy) >> 16))];
    }
  }
}

}  // namespace

void ApplyMoveMap(State& state) {
  MapScheduler& maps = state.maps;
  IndexBuffers& pictures = state.pictures;
  const int32_t width = maps.width, height = maps.height;
  if (!maps.mapReady) {
    uint8_t* current = pictures.current();
    std::fill(current, current + static_cast<size_t>(width) * height, 0);
    StampMask(TitleScreenMask(state), current);
  } else {
    // Source and target must be different buffers, because a pixel may read from any place in the
    // picture, including rows another band is writing.
    const uint8_t* from = pictures.current();
    uint8_t* to = pictures.other();
    // At 255 a fade has just begun and mapB would count for 1/256, so the cheaper path through
    // mapA alone is taken.
    const bool blend = maps.fading && maps.blendWeight > 0 && maps.blendWeight < 255;
    platform::forEachRowBand(height, state.threads, 64, [&](int32_t first, int32_t end) {
      if (blend) {
        resampleRows<true>(maps, state.decay, from, to, width, first, end);
      } else {
        resampleRows<false>(maps, state.decay, from, to, width, first, end);
      }
    });
  }
  // The freshly resampled picture becomes current(), the source for the next frame.
  pictures.swap();
}

}  // namespace tavrix
