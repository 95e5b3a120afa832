#pragma once
// Text over the picture: the title screen, song titles and the script overlay. Each is an 8-bit
// mask of the visible area drawn with a bold sans face in monochrome; a mask is either overlaid
// on the host's pixels in the palette's brightest colour, or stamped into the intensity picture,
// where the move map carries it away.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_mask.h"

class HostQuery;

namespace tavrix {

struct State;

struct TextLine {
  std::string text;  // "_" is shown as a space
  int32_t x, y;      // left (or centre) and top of the line, pixels
  int32_t points;
  bool centred;      // x is the centre of the line
};

struct TextMask {
  int32_t width = -1, height = -1;  // the size it was made for
  bool redraw = true;
  std::vector<uint8_t> mask;        // width x height, non-zero where text is
  int32_t firstRow = 0, endRow = 0; // rows that may hold text
};

enum TextSlot { SongTitleSlot = 0, TitleScreenSlot = 1, OverlaySlot = 2 };

// The face "verdana" bold as fontconfig resolves it, opened on first use; null when none opens.
class TextFont {
 public:
  platform::text::Face* face();

 private:
  std::unique_ptr<platform::text::Face> face_;
  bool tried_ = false;
};

// Character height in pixels of a font of `points` at 96 dots per inch (rounded to nearest).
int32_t PixelsForPoints(int32_t points);

// Remakes the mask for W x H with these lines when its size differs or its redraw flag is set.
void UpdateTextMask(TextMask& mask, platform::text::Face* face, int32_t width, int32_t height,
                    const std::vector<TextLine>& lines);
// 255 into the W x H picture wherever the mask is set.
void StampMask(const TextMask& mask, uint8_t* picture);
// colour into the host's pixels at (x, top + y) wherever the mask is set.
void OverlayMask(const TextMask& mask, uint32_t* pixels, int32_t pitch, int32_t top,
                 uint32_t colour);

struct SongTitleDisplay {
  std::string title, artist;  // at most 255 characters each
  int32_t queryCounter = 0;
  int32_t displayCount = 151;
  bool burned = true;
};

// The "Tavrix" title screen mask for the current picture (made when needed).
const TextMask& TitleScreenMask(State& state);
// Once every 52 frames asks the host for the song; shows a new song's artist and title for 151
// frames, then burns them into the picture.
void StepSongTitles(State& state);
// While the overlay counter runs: the names of the scripts in use; burned in when it ends.
void StepScriptOverlay(State& state);
// A click: the overlay shows for 150 frames, or ends after the next one when it is up.
void ClickOverlay(State& state);

}  // namespace tavrix
