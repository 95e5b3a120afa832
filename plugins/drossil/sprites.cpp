// The glow and shadow sprites and the stamping of either over a rectangle of the picture.
#include "sprites.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace drossil {
namespace {

constexpr float SmallestSize = 0.0001f;
constexpr double FarthestEdge = 1 << 20;  // pixels; beyond this a sprite is at the viewer's eye
constexpr int32_t TexelMask = Sprites::Side - 1;

// Every byte of p plus the byte of a, held at 255.
inline uint32_t addSaturated(uint32_t p, uint32_t a) {
  const uint32_t low = (p & 0x7F7F7F7Fu) + (a & 0x7F7F7F7Fu);  // no carry between bytes
  const uint32_t sum = low ^ ((p ^ a) & 0x80808080u);
  const uint32_t overflow = ((p & a) | (low & (p | a))) & 0x80808080u;
  return sum | (overflow >> 7) * 0xFFu;
}

// Red, green and blue of p times t / 256, truncated; the top byte becomes 0 (the shadow's top
// byte is 0).
inline uint32_t scaled(uint32_t p, uint32_t t) {
  return ((p & 0xFF00FFu) * t >> 8 & 0xFF00FFu) | ((p & 0xFF00u) * t >> 8 & 0xFF00u);
}

// First and last whole pixel that a span from `edge` of length `length` covers, and the position
// of the first in steps of 128 / length texels, 16.16.
struct Span {
  double first, last;
  int64_t start, step;
};
Span spanOf(float edge, float length) {
  const double whole = std::trunc(edge);
  const float step = 128.0f / length;
  const float in = 1.0f - (edge - static_cast<float>(whole));
  return {whole + 1, std::trunc(static_cast<double>(edge + length)), static_cast<int64_t>(in * step * 65536.0f),
          static_cast<int64_t>(step * 65536.0f)};
}

#if defined(__SSE2__)
// Eight texels as 16-bit lanes.
inline __m128i gatherTexels(const uint8_t* texels, const int32_t* index) {
  return _mm_setr_epi16(texels[index[0]], texels[index[1]], texels[index[2]], texels[index[3]],
                        texels[index[4]], texels[index[5]], texels[index[6]], texels[index[7]]);
}
// Lanes 0..3 of t each four times, then lanes 4..7: one texel per pixel byte.
inline void spreadTexels(__m128i t, __m128i& pixels01, __m128i& pixels23, __m128i& pixels45, __m128i& pixels67) {
  const __m128i pairsLow = _mm_unpacklo_epi16(t, t), pairsHigh = _mm_unpackhi_epi16(t, t);
  pixels01 = _mm_unpacklo_epi32(pairsLow, pairsLow);
  pixels23 = _mm_unpackhi_epi32(pairsLow, pairsLow);
  pixels45 = _mm_unpacklo_epi32(pairsHigh, pairsHigh);
  pixels67 = _mm_unpackhi_epi32(pairsHigh, pairsHigh);
}
// Eight pixels at `out` plus colour x texel / 256 per byte, saturated. The texels come two
// pixels to a vector, each byte widened to 16 bits (t01 holds pixels 0 and 1, ...).
[[gnu::always_inline]] inline void addScaledEight(uint32_t* out, __m128i colourLanes, __m128i t01, __m128i t23,
                                                  __m128i t45, __m128i t67) {
  // colour x texel < 65536 in every lane; >> 8 is the division by 256.
  const __m128i low = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(colourLanes, t01), 8),
                                       _mm_srli_epi16(_mm_mullo_epi16(colourLanes, t23), 8));
  const __m128i high = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(colourLanes, t45), 8),
                                        _mm_srli_epi16(_mm_mullo_epi16(colourLanes, t67), 8));
  auto* at = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), low));
  _mm_storeu_si128(at + 1, _mm_adds_epu8(_mm_loadu_si128(at + 1), high));
}

// Eight pixels at `out`, each byte times its texel lane / 256 (a lane of 0 clears the byte).
[[gnu::always_inline]] inline void multiplyEight(uint32_t* out, __m128i t01, __m128i t23, __m128i t45,
                                                 __m128i t67) {
  const __m128i zero = _mm_setzero_si128();
  auto* at = reinterpret_cast<__m128i*>(out);
  const __m128i first = _mm_loadu_si128(at), second = _mm_loadu_si128(at + 1);
  const auto times = [](__m128i bytes, __m128i t) { return _mm_srli_epi16(_mm_mullo_epi16(bytes, t), 8); };
  _mm_storeu_si128(at, _mm_packus_epi16(times(_mm_unpacklo_epi8(first, zero), t01),
                                        times(_mm_unpackhi_epi8(first, zero), t23)));
  _mm_storeu_si128(at + 1, _mm_packus_epi16(times(_mm_unpacklo_epi8(second, zero), t45),
                                            times(_mm_unpackhi_epi8(second, zero), t67)));
}
#endif

// Glow: every byte + colour byte x texel / 256, held at 255.
void addRow(uint32_t* out, int32_t columns, const uint8_t* texels, const int32_t* index, uint32_t colour,
            bool vector) {
  int32_t n = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourLanes = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(colour)), zero);
  for (; vector && n + 8 <= columns; n += 8) {
    __m128i t01, t23, t45, t67;
    spreadTexels(gatherTexels(texels, index + n), t01, t23, t45, t67);
    addScaledEight(out + n, colourLanes, t01, t23, t45, t67);
  }
#endif
  for (; n < columns; ++n) {
    const uint32_t t = texels[index[n]];
    out[n] = addSaturated(out[n], scaled(colour, t));
  }
}

// Shadow: red, green and blue x texel / 256; the top byte becomes 0.
void multiplyRow(uint32_t* out, int32_t columns, const uint8_t* texels, const int32_t* index, bool vector) {
  int32_t n = 0;
#if defined(__SSE2__)
  const __m128i colourOnly = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  for (; vector && n + 8 <= columns; n += 8) {
    __m128i t01, t23, t45, t67;
    spreadTexels(gatherTexels(texels, index + n), t01, t23, t45, t67);
    multiplyEight(out + n, _mm_and_si128(t01, colourOnly), _mm_and_si128(t23, colourOnly),
                  _mm_and_si128(t45, colourOnly), _mm_and_si128(t67, colourOnly));
  }
#endif
  for (; n < columns; ++n) out[n] = scaled(out[n], texels[index[n]]);
}

#if defined(__SSE2__)
constexpr int32_t ShuffleReach = 16;  // texels one unaligned load brings
constexpr uint8_t ZeroByte = 0x80;    // a shuffle index that gives 0

// The shuffles of every whole eight columns of the stamp (see ShuffleChunk).
void planShuffles(const std::vector<int32_t>& texelColumn, std::vector<ShuffleChunk>& chunks) {
  const size_t whole = texelColumn.size() / 8;
  chunks.resize(whole);
  for (size_t c = 0; c < whole; ++c) {
    const int32_t* index = &texelColumn[c * 8];
    ShuffleChunk& chunk = chunks[c];
    // The load stays inside the texel row: it starts at most 16 before the row's end.
    chunk.base = std::min(index[0], Sprites::Side - ShuffleReach);
    bool fits = index[7] - chunk.base < ShuffleReach;
    for (int k = 1; k < 8; ++k) fits = fits && index[k] >= index[k - 1];
    if (!fits) {
      chunk.base = -1;
      continue;
    }
    for (int k = 0; k < 8; ++k) {
      uint8_t* lanes = &chunk.pairs[k / 2][k % 2 * 8];
      const auto offset = static_cast<uint8_t>(index[k] - chunk.base);
      const uint8_t pixel[8] = {offset, ZeroByte, offset, ZeroByte, offset, ZeroByte, ZeroByte, ZeroByte};
      std::copy_n(pixel, 8, lanes);
    }
  }
}

// The texels of eight columns in 16-bit lanes as spreadTexels gives them, the top byte's lanes
// 0 (ignored by the glow, whose colour has a top byte of 0; wanted by the shadow).
__attribute__((target("ssse3"))) inline void shuffledTexels(const uint8_t* texels, const int32_t* index,
                                                             const ShuffleChunk& chunk, __m128i& t01,
                                                             __m128i& t23, __m128i& t45, __m128i& t67) {
  if (chunk.base < 0) {
    spreadTexels(gatherTexels(texels, index), t01, t23, t45, t67);
    const __m128i colourOnly = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    t01 = _mm_and_si128(t01, colourOnly);
    t23 = _mm_and_si128(t23, colourOnly);
    t45 = _mm_and_si128(t45, colourOnly);
    t67 = _mm_and_si128(t67, colourOnly);
    return;
  }
  const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + chunk.base));
  const auto* pairs = reinterpret_cast<const __m128i*>(chunk.pairs);
  t01 = _mm_shuffle_epi8(row, _mm_load_si128(pairs));
  t23 = _mm_shuffle_epi8(row, _mm_load_si128(pairs + 1));
  t45 = _mm_shuffle_epi8(row, _mm_load_si128(pairs + 2));
  t67 = _mm_shuffle_epi8(row, _mm_load_si128(pairs + 3));
}

// addRow over columns first .. end - 1 of a stamp row that starts at `out`: whole eight columns
// from the one holding `first`. Columns before `first` in that eight get texels of 0 there (the
// glow outside its lit run), which add nothing.
__attribute__((target("ssse3"))) void addRowShuffled(uint32_t* out, int32_t first, int32_t end,
                                                     const uint8_t* texels, const int32_t* index,
                                                     const std::vector<ShuffleChunk>& chunks,
                                                     uint32_t colour) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourLanes = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(colour)), zero);
  int32_t n = first & ~7;
  for (; n < end && static_cast<size_t>(n / 8) < chunks.size(); n += 8) {
    __m128i t01, t23, t45, t67;
    shuffledTexels(texels, index + n, chunks[n / 8], t01, t23, t45, t67);
    addScaledEight(out + n, colourLanes, t01, t23, t45, t67);
  }
  for (n = std::max(n, first); n < end; ++n) out[n] = addSaturated(out[n], scaled(colour, texels[index[n]]));
}

__attribute__((target("ssse3"))) void multiplyRowShuffled(uint32_t* out, int32_t columns, const uint8_t* texels,
                                                          const int32_t* index,
                                                          const std::vector<ShuffleChunk>& chunks) {
  int32_t n = 0;
  for (; static_cast<size_t>(n / 8) < chunks.size(); n += 8) {
    __m128i t01, t23, t45, t67;
    shuffledTexels(texels, index + n, chunks[n / 8], t01, t23, t45, t67);
    multiplyEight(out + n, t01, t23, t45, t67);
  }
  for (; n < columns; ++n) out[n] = scaled(out[n], texels[index[n]]);
}
#endif

StampCode bestStampCode() {
#if defined(__SSE2__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") ? StampCode::Ssse3 : StampCode::Sse2;
#else
  return StampCode::Plain;
#endif
}

StampCode activeCode = bestStampCode();

}  // namespace

void buildSprites(Sprites& sprites) {
  for (int i = 0; i < Sprites::Side; ++i)
    for (int j = 0; j < Sprites::Side; ++j) {
      const double r = std::sqrt(double((i - 64) * (i - 64) + (j - 64) * (j - 64)));
      const double v = 255.0 - 4.0 * r;
      const int glow = v < 0 ? 0 : static_cast<int>(127.0 * (1.0 - std::cos(v * 3.14159 / 256.0)));
      sprites.glow[i * Sprites::Side + j] = static_cast<uint8_t>(glow);
      sprites.shadow[i * Sprites::Side + j] = static_cast<uint8_t>(std::min(255, 256 - glow));
    }
  // The glow falls with the distance from the centre, so each row is lit in one run.
  for (int i = 0; i < Sprites::Side; ++i) {
    const uint8_t* row = &sprites.glow[i * Sprites::Side];
    int first = 0, last = Sprites::Side - 1;
    while (first < Sprites::Side && row[first] == 0) ++first;
    while (last >= 0 && row[last] == 0) --last;
    sprites.litFirst[i] = first;
    sprites.litLast[i] = last;
  }
}

bool planStamp(float x, float y, float size, int32_t width, int32_t height, Stamp& stamp) {
  if (!(size > SmallestSize)) return false;  // also NaN
  const float g = size * static_cast<float>(width) / 2.0f, d = size * static_cast<float>(height) / 2.0f;
  const float left = (x + 1.0f) * static_cast<float>(width) / 2.0f - g / 2.0f;
  const float top = (y + 1.0f) * static_cast<float>(height) / 2.0f - d / 2.0f;
  if (!(std::fabs(left) < FarthestEdge && std::fabs(top) < FarthestEdge && g < FarthestEdge && d < FarthestEdge))
    return false;
  const Span across = spanOf(left, g), down = spanOf(top, d);
  const double firstColumn = std::max(across.first, 0.0), lastColumn = std::min(across.last, width - 1.0);
  const double firstRow = std::max(down.first, 0.0), lastRow = std::min(down.last, height - 1.0);
  if (firstColumn > lastColumn || firstRow > lastRow) return false;
  stamp.firstColumn = static_cast<int32_t>(firstColumn);
  stamp.lastColumn = static_cast<int32_t>(lastColumn);
  stamp.firstRow = static_cast<int32_t>(firstRow);
  stamp.lastRow = static_cast<int32_t>(lastRow);
  // Clipped away columns and rows still walk the texture.
  stamp.uStep = across.step;
  stamp.u = across.start + static_cast<int64_t>(firstColumn - across.first) * across.step;
  stamp.vStep = down.step;
  stamp.v = down.start + static_cast<int64_t>(firstRow - down.first) * down.step;
  return true;
}

bool stampCodeAvailable(StampCode code) {
  return code == StampCode::Plain || code <= bestStampCode();
}

bool useStampCode(StampCode code) {
  if (!stampCodeAvailable(code)) return false;
  activeCode = code;
  return true;
}

void applyStamp(const Stamp& stamp, uint32_t* pixels, int32_t pitch, int32_t firstRow, int32_t endRow,
                StampScratch& scratch) {
  const int32_t top = std::max(stamp.firstRow, firstRow), bottom = std::min(stamp.lastRow, endRow - 1);
  if (top > bottom) return;
  const int32_t columns = stamp.lastColumn - stamp.firstColumn + 1;
  std::vector<int32_t>& texelColumn = scratch.texelColumn;
  std::vector<int32_t>& runStart = scratch.runStart;
  texelColumn.resize(static_cast<size_t>(columns));
  runStart.clear();
  for (int32_t n = 0; n < columns; ++n) {
    texelColumn[n] = static_cast<int32_t>((stamp.u + n * stamp.uStep) >> 16) & TexelMask;
    // Texel columns rise along the row, and start again from 0 where the walk passes 128.
    if (n == 0 || texelColumn[n] < texelColumn[n - 1]) runStart.push_back(n);
  }
  runStart.push_back(columns);
  const Sprites& sprites = *stamp.sprites;
  // Every glow row looks up where its lit run starts and ends in each rising stretch: a table
  // of those columns, worked out once for the stamp, spares a search per row.
  constexpr int32_t Reach = Sprites::Side + 1;
  const size_t stretches = runStart.size() - 1;
  std::vector<int32_t>& reaches = scratch.reaches;
  if (stamp.adds) {
    reaches.resize(stretches * Reach);
    for (size_t r = 0; r < stretches; ++r) {
      int32_t n = runStart[r];
      for (int32_t t = 0; t < Reach; ++t) {
        while (n < runStart[r + 1] && texelColumn[n] < t) ++n;
        reaches[r * Reach + t] = n;
      }
    }
  }
  const StampCode code = activeCode;
#if defined(__SSE2__)
  // The shuffles are worked out once for all rows of the stamp.
  if (code == StampCode::Ssse3) planShuffles(texelColumn, scratch.chunks);
#endif
  const bool vector = code != StampCode::Plain;

  for (int32_t row = top; row <= bottom; ++row) {
    const int64_t v = stamp.v + (row - stamp.firstRow) * stamp.vStep;
    const int32_t texelRow = static_cast<int32_t>(v >> 16) & TexelMask;
    uint32_t* out = pixels + static_cast<ptrdiff_t>(row) * pitch + stamp.firstColumn;
    const int32_t* index = texelColumn.data();
    if (!stamp.adds) {
      const uint8_t* texels = &sprites.shadow[texelRow * Sprites::Side];
#if defined(__SSE2__)
      if (code == StampCode::Ssse3) {
        multiplyRowShuffled(out, columns, texels, index, scratch.chunks);
        continue;
      }
#endif
      multiplyRow(out, columns, texels, index, vector);
      continue;
    }
    // The glow adds nothing where its texels are 0: only the lit run of each rising stretch.
    const int32_t lit = sprites.litFirst[texelRow], litEnd = sprites.litLast[texelRow] + 1;
    if (lit >= litEnd) continue;
    const uint8_t* texels = &sprites.glow[texelRow * Sprites::Side];
#if defined(__SSE2__)
    if (code == StampCode::Ssse3) {
      // One pass from the first lit column to the last: the dark ones between add nothing.
      int32_t first = columns, end = 0;
      for (size_t r = 0; r < stretches; ++r) {
        const int32_t from = reaches[r * Reach + lit], to = reaches[r * Reach + litEnd];
        if (from == to) continue;
        first = std::min(first, from);
        end = std::max(end, to);
      }
      if (first < end) addRowShuffled(out, first, end, texels, index, scratch.chunks, stamp.colour);
      continue;
    }
#endif
    for (size_t r = 0; r < stretches; ++r) {
      const int32_t first = reaches[r * Reach + lit], end = reaches[r * Reach + litEnd];
      addRow(out + first, end - first, texels, index + first, stamp.colour, vector);
    }
  }
}

}  // namespace drossil
