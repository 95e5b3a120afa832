/*
 * Turns text into line segments by looking each character up in a table of stroke strings, parsing
 * that string and scaling its points from the six-unit grid to pixels. Layout and measuring take
 * their advance from the same width lookup, so a caller can centre a text by its measured width
 * before laying it out. Nothing is cached: a glyph's string is parsed again each time its
 * character occurs.
 */
#include "lettering.h"

#include <cctype>
#include <cstdlib>

namespace pictures {

namespace {

// Each glyph: its width in grid units and its strokes, points "x,y" (y down, 0 … 6) joined by
// lines, strokes apart by "|". A stroke of one point is a dot.
struct Glyph {
  char character;
  float width;
  // addGlyph does not check this text, so each x needs exactly one comma and a y after it; an
  // empty string draws nothing.
  const char* strokes;
};

const Glyph Glyphs[] = {
    {'A', 4, "0,6 0,1 1,0 3,0 4,1 4,6|0,3.5 4,3.5"},
    {'B', 4, "0,3 3,3 4,4 4,5 3,6 0,6 0,0 3,0 4,1 4,2 3,3"},
    {'C', 4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', 4, "0,0 3,0 4,1 4,5 3,6 0,6 0,0"},
    {'E', 4, "4,0 0,0 0,6 4,6|0,3 3,3"},
    {'F', 4, "4,0 0,0 0,6|0,3 3,3"},
    {'G', 4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3 2,3"},
    {'H', 4, "0,0 0,6|4,0 4,6|0,3 4,3"},
    {'I', 2, "0,0 2,0|1,0 1,6|0,6 2,6"},
    {'J', 4, "4,0 4,5 3,6 1,6 0,5"},
    {'K', 4, "0,0 0,6|4,0 1,3 0,3|1,3 4,6"},
    {'L', 4, "0,0 0,6 4,6"},
    {'M', 5, "0,6 0,0 2.5,3 5,0 5,6"},
    {'N', 4, "0,6 0,0 4,6 4,0"},
    {'O', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', 4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'Q', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2.5,4.5 4,6"},
    {'R', 4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2,3 4,6"},
    {'S', 4, "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', 4, "0,0 4,0|2,0 2,6"},
    {'U', 4, "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', 4, "0,0 2,6 4,0"},
    {'W', 5, "0,0 1.25,6 2.5,3 3.75,6 5,0"},
    {'X', 4, "0,0 4,6|4,0 0,6"},
    {'Y', 4, "0,0 2,3 4,0|2,3 2,6"},
    {'Z', 4, "0,0 4,0 0,6 4,6"},
    {'0', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|1,4 3,2"},
    {'1', 3, "0,1 1.5,0 1.5,6|0,6 3,6"},
    {'2', 4, "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {'3', 4, "0,1 1,0 3,0 4,1 4,2 3,3 1,3|3,3 4,4 4,5 3,6 1,6 0,5"},
    {'4', 4, "3,6 3,0 0,4 4,4"},
    {'5', 4, "4,0 0,0 0,3 3,3 4,4 4,5 3,6 0,6"},
    {'6', 4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', 4, "0,0 4,0 1,6"},
    {'8', 4, "1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', 4, "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6 0,5"},
    {'.', 0, "0,6"},
    {'_', 4, "0,6 4,6"},
    {'-', 3, "0,3 3,3"},
    {' ', 2, ""},
};

const Glyph* findGlyph(char c) {
  // toupper is defined only for unsigned char values and EOF, so a negative char must be converted
  // first.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& glyph : Glyphs)
    if (glyph.character == upper) return &glyph;
  return nullptr;
}

float glyphWidth(char c) {
  const Glyph* glyph = findGlyph(c);
  return glyph ? glyph->width : 4;
}

// Appends the glyph's segments with its top-left corner at (x, y), `unit` pixels per grid unit.
void addGlyph(const Glyph& glyph, float x, float y, float unit, std::vector<Segment>& out) {
  const char* p = glyph.strokes;
  while (*p) {
    std::vector<float> points;
    while (*p && *p != '|') {
      char* end = nullptr;
      const float px = std::strtof(p, &end);
      const float py = std::strtof(end + 1, &end);  // skips the comma
      points.push_back(x + px * unit);
      points.push_back(y + py * unit);
      p = end;
      while (*p == ' ') ++p;
    }
    if (*p == '|') ++p;
    // A lone point becomes a segment of zero length; the loop below starts at the second point and
    // would add nothing.
    if (points.size() == 2) out.push_back({points[0], points[1], points[0], points[1]});
    for (size_t i = 2; i + 1 < points.size(); i += 2)
      out.push_back({points[i - 2], points[i - 1], points[i], points[i + 1]});
  }
}

}  // namespace

std::vector<Segment> layoutText(const std::string& text, float x, float y, float height,
                                float spacing) {
  const float unit = height / 6;
  std::vector<Segment> segments;
  for (char c : text) {
    if (const Glyph* glyph = findGlyph(c)) addGlyph(*glyph, x, y, unit, segments);
    // Runs for characters without a glyph too, which keeps x in step with textWidth.
    x += (glyphWidth(c) + spacing) * unit;
  }
  return segments;
}

float textWidth(const std::string& text, float height, float spacing) {
  if (text.empty()) return 0;
  // Starting one spacing below zero cancels the gap the loop adds after the last letter. Seven
  // letters 4 wide at spacing 1.5 give 7 × 5.5 − 1.5 = 37 units, about 172.7 pixels at height 28.
  // Empty text returns earlier because it would come out negative.
  float units = -spacing;
  for (char c : text) units += glyphWidth(c) + spacing;
  return units * height / 6;
}

}  // namespace pictures
