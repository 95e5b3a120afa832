// Move-script bindings, the per-pixel source points, the zoom map, the decay table and the
// frame's resampling of the picture through the maps (layers/resample.cpp).
#include "layers/move_map.h"

#include <algorithm>
#include <cmath>

#include "layers/resample.h"
#include "platform/row_bands.h"
#include "platform/runtime_random.h"
#include "script/runtime.h"
#include "state.h"
#include "text_masks.h"

namespace tavrix {

// Computes where each pixel's next value comes from and produces the next picture from those
// points. SetUpMoveScript caches pointers to the script's variables; SourcePoint writes and reads
// them for each pixel, so set-up must come first. ComputeMapRows calls SourcePoint until the time
// budget is spent, keeping its place in state.maps for the next call. ApplyMoveMap reads the
// current picture through the maps, writes the other one and swaps them.
const char* const DefaultMoveScript =
    "(declare init (set $usePolar 1) (set $useAspect 1) (set $a0 (+ 2 (rnd 16))) "
    "(set $a1 (+ .002 (rnd .02))) (set $a2 (+ .002 (rnd .006)))) "
    "(declare move (set $srcRadius (pos (- $radius $a2))) "
    "(set $srcTheta (+ $theta (* $a1 (sin (* $a0 $radius))))))";

void IndexBuffers::allocate(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  // margin() reads width_, so the new size has to be stored first. A 4 x 3 picture takes 12 + 2 *
  // 5 = 22 bytes.
  const size_t size = static_cast<size_t>(width) * height + 2 * margin();
  first_.assign(size, 0);
  second_.assign(size, 0);
  swapped_ = false;
}

void BuildDecayTable(DecayTable& table) {
  for (int i = 0; i < 256; ++i) {
    // Each entry draws its own factor, 0.95 to 0.9999, so 255 becomes 242 to 254 and neighbouring
    // entries can come out in reverse order.
    table[i] = static_cast<uint8_t>(i * (0.95 + (platform::rand() % 500) / 10000.0));
  }
}

void FillZoomMap(MoveMap& map, int32_t width, int32_t height) {
  map.resize(static_cast<size_t>(width) * height);
  // The centre maps to itself and other pixels read nearer to it, so the picture flows outward. At
  // width 640, column 0 reads from 320 * 1036 / 65536, about 5.06.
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
  // SourcePoint reads both polar sources back after the move, so both need fresh values for each
  // pixel even if the script sets just one.
  if (b.usePolar) b.requireRadius = b.requireTheta = true;
  b.move = quarbel::FindDeclaration(context, "move");
}

MapEntry SourcePoint(Script& script, int32_t width, int32_t height, int32_t column, int32_t row) {
  const MoveBinding& b = script.move;
  double hs = width / 2.0, vs = height / 2.0;
  // One scale for both axes keeps circles round: at 640 x 360, y then spans about -0.56 to 0.56
  // instead of -1 to 1.
  if (b.useAspect) hs = vs = std::max(hs, vs);
  double x = (column - width / 2.0) / hs, y = (row - height / 2.0) / vs;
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
  // The negated test also catches NaN, which px < 0 would let through to the integer conversion.
  if (!(px >= 0)) px = 0;
  if (px > width - 1) px = width - 1;
  if (!(py >= 0)) py = 0;
  if (py > height - 1) py = height - 1;
  return {static_cast<int32_t>(px * 65536), static_cast<int32_t>(py * 65536)};
}

int ComputeMapRows(State& state, double budget) {
  MapScheduler& maps = state.maps;
  Script* script = maps.computingScript;
  if (!script) return -1;
  const int32_t width = maps.width, height = maps.height;
  // The target is not resized here, so it must already hold width * height entries.
  MoveMap& target = state.settings.constantMerge ? maps.mapC : maps.mapB;
  while (budget > 0) {
    if (maps.rowsDone >= height) return 1;
    const int32_t row = maps.rowsDone;
    // A saved column is valid just for its own row and size; reusing it elsewhere would leave the
    // row's left part uncomputed.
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
      // Counting from the resume column puts a reading before the first pixel: resuming at 320
      // reads at 320, 352, 384.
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
    // After a break, elapsed exceeds the budget, so this turns negative and ends the outer loop.
    budget -= elapsed;
    if (finished) {
      maps.resumeColumn = 0;
      ++maps.rowsDone;
    }
  }
  return 0;
}

void ApplyMoveMap(State& state) {
  MapScheduler& maps = state.maps;
  IndexBuffers& pictures = state.pictures;
  const int32_t width = maps.width, height = maps.height;
  if (!maps.mapReady) {
    uint8_t* current = pictures.current();
    std::fill(current, current + static_cast<size_t>(width) * height, 0);
    StampMask(TitleScreenMask(state), current);
  } else {
    ResampleSource source;
    source.mapA = maps.mapA.data();
    source.mapB = maps.mapB.data();
    source.weightA = maps.blendWeight;
    source.blend = maps.fading && maps.blendWeight > 0 && maps.blendWeight < 255;
    source.decay = &state.decay;
    source.from = pictures.current();
    source.width = width;
    source.height = height;
    uint8_t* to = pictures.other();
    // Bands write separate rows and only read the current picture, so their order does not matter.
    platform::forEachRowBand(height, state.threads, 64, [&](int32_t first, int32_t end) {
      ResampleRows(source, to, first, end);
    });
  }
  pictures.swap();
}

}  // namespace tavrix
