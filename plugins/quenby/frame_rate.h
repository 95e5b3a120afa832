#pragma once
// The optional frames-per-second counter in the top-right corner: how many frames the plug-in
// could draw per second of its own rendering time, in a 6 x 8 pixel digit font.
#include <cstdint>

namespace quenby {

struct FrameRateCounter {
  int64_t frames = 0;
  int64_t accumulatedTicks = 0;  // performance-counter ticks spent inside render
  int64_t frequency = 0;         // ticks per second, read by initialise
  int64_t shown = 0;

  // One more frame that took `ticks`; once a second of rendering has added up, `shown` takes the
  // frame count of that second.
  void addFrame(int64_t ticks);
};

inline constexpr int GlyphWidth = 6;
inline constexpr int GlyphHeight = 8;

// Writes `number` in decimal, its last digit's top-left pixel at row 4, column width - 12, earlier
// digits 6 pixels further left each. Set and clear glyph pixels are both written; pixels that fall
// outside the picture are skipped. A negative number is drawn as its magnitude.
void drawNumber(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t number);

}  // namespace quenby
