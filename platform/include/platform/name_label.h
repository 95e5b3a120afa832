#pragma once
// A name written over a picture, legible on any content: white letters with a dark outline on a
// darkened, round-cornered backdrop in the bottom-left corner. Used for the plug-ins' names by the
// demo (contact sheet and video) and by the viewer's overlay.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/text_mask.h"

namespace platform::text {

class NameLabel {
 public:
  // Bold sans-serif letters of `pixelHeight` pixels (character height). Without a usable font the
  // label draws nothing.
  explicit NameLabel(int pixelHeight);

  // Writes `name` into the bottom-left corner of a width x height picture of 0x00RRGGBB words
  // (rows `pitch` words apart), a third of a character height from the edges; a name too long
  // for the picture is cut at the right margin. Pixels outside the label keep their values.
  // `line` > 0 stacks the label that many label heights higher (several lines of text).
  void draw(uint32_t* pixels, int width, int height, int pitch, std::string_view name,
            int line = 0) const;

 private:
  std::unique_ptr<platform::text::Face> face_;
  int outline_ = 1;  // outline thickness in pixels
  int margin_ = 1;   // distance of the backdrop from the picture's left and bottom edges
};

}  // namespace platform::text
