#pragma once
// Our own lettering: capital letters, digits and a few signs drawn as strokes on a grid six units
// high (most letters four units wide), with cut corners instead of curves. Text becomes line
// segments, which the pictures thicken into strokes with a DistanceField.
#include <string>
#include <vector>

#include "raster.h"

namespace pictures {

// Segments of `text` with its top-left corner at (x, y) and letters `height` pixels high;
// `spacing` is the gap between letters in grid units. Lower-case letters are drawn as capitals;
// characters without a glyph leave a letter-wide gap.
std::vector<Segment> layoutText(const std::string& text, float x, float y, float height,
                                float spacing = 1.5f);

// Width in pixels of the same text, from the left of its first letter to the right of its last.
float textWidth(const std::string& text, float height, float spacing = 1.5f);

}  // namespace pictures
