#pragma once
// Text drawn into 8-bit masks, one line at a time, without antialiasing: a face is resolved by
// family name through fontconfig and rendered with FreeType (hinted for monochrome output).
//
// Threads: a Face is used by one thread at a time; different faces may be used by different
// threads at once. The font libraries are initialised once per process (per copy of this
// library), on the first open, and released when the last face and the process are done.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::text {

// Character heights are limited to 1..MaxPixelHeight pixels; larger requests draw at this size.
inline constexpr int MaxPixelHeight = 1000;

class Face {
 public:
  // Resolves `family` with the given weight through fontconfig ("verdana", bold): the first face
  // of fontconfig's preference list that opens as a scalable font with a Unicode map. A family
  // that is not installed gives fontconfig's substitute, normally a sans-serif such as DejaVu Sans
  // Bold. A bold request on a family without a bold face is emboldened synthetically. Null when
  // no face can be opened. The face starts at a character height of 16 pixels.
  static std::unique_ptr<Face> open(std::string_view family, bool bold);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // "DejaVu Sans Bold": family and style of the opened face; and its font file.
  std::string name() const;
  const std::string& file() const;
  // True when the face draws bold (a bold face, or a regular one emboldened).
  bool bold() const;

  // Character (em) height in pixels, the size a negative Windows font height asks for; clamped
  // to 1..MaxPixelHeight.
  void setPixelHeight(int pixels);
  int pixelHeight() const;
  // Pixels above and below the baseline, and their sum: the height of one line box.
  int ascent() const;
  int descent() const;
  int lineHeight() const;

  // Advance width of the text in pixels (saturates at INT_MAX).
  int measure(std::string_view utf8) const;

  // Draws one line with the top of its line box at y (baseline at y + ascent()) and its left edge
  // at x into an 8-bit mask of width x height pixels (rows `stride` bytes apart), setting every
  // covered pixel to `value` and leaving the others as they are. Clipped to the mask; a null mask,
  // an empty size or a stride below the width draws nothing. Control characters (C0, DEL, C1,
  // including line breaks) are skipped; bytes that are not valid UTF-8 are drawn as U+FFFD; a
  // character the face lacks is drawn as the face's missing-glyph box. Work stops at the right
  // edge of the mask, so very long texts cost little.
  void draw(uint8_t* mask, int width, int height, int stride, int x, int y, std::string_view utf8,
            uint8_t value = 255) const;

 private:
  struct State;
  explicit Face(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform::text
