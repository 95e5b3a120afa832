#include "stroke_font.h"

#include <array>
#include <string_view>

namespace pemmora {
namespace {

constexpr int FirstCode = 33, LastCode = 128;
constexpr int GlyphCount = LastCode - FirstCode + 1;
constexpr int SegmentCount = 325;

// Each segment is four digits x1 y1 x2 y2, segments separated by a space.
constexpr std::string_view Glyphs[GlyphCount] = {
    "2022 2324",  // !
    "1011 3031",  // quote
    "1014 3034 0141 0343",  // #
    "4101 0102 0242 4243 4303 2024",  // $
    "0440 0111 3343",  // %
    "4411 1120 2031 3103 0314 1434 3442",  // &
    "2021",  // '
    "3021 2123 2334",  // (
    "1021 2123 2314",  // )
    "2123 1133 3113",  // *
    "2123 1232",  // +
    "2314",  // ,
    "1232",  // -
    "2324",  // .
    "0440",  // /
    "0040 4044 4404 0400 0440",  // 0
    "1120 2024",  // 1
    "0040 4042 4202 0204 0444",  // 2
    "0040 4044 4404 1242",  // 3
    "0002 0242 3034",  // 4
    "4000 0002 0242 4244 4404",  // 5
    "4000 0004 0444 4442 4202",  // 6
    "0040 4014 1232",  // 7
    "0040 4044 4404 0400 0242",  // 8
    "4202 0200 0040 4044 4404",  // 9
    "2122 2324",  // :
    "2122 2314",  // ;
    "3012 1234",  // <
    "1131 1333",  // =
    "1032 3214",  // >
    "0040 4042 4222 2324",  // ?
    "3111 1113 1343 4340 4000 0004 0444",  // @
    "0420 2044 1232",  // A
    "0004 0030 3041 4132 0232 3243 4334 3404",  // B
    "4000 0004 0444",  // C
    "0004 0030 3041 4143 4334 3404",  // D
    "4000 0004 0444 0232",  // E
    "4000 0004 0232",  // F
    "4000 0004 0444 4442 4222",  // G
    "0004 4044 0242",  // H
    "1030 2024 1434",  // I
    "4044 4414 1403",  // J
    "0004 4002 0244",  // K
    "0004 0444",  // L
    "0400 0022 2240 4044",  // M
    "0400 0044 4440",  // N
    "0040 4044 4404 0400",  // O
    "0400 0040 4042 4202",  // P
    "0040 4044 4404 0400 2244",  // Q
    "0400 0040 4042 4202 2244",  // R
    "4010 1001 0112 1232 3243 4334 3404",  // S
    "0040 2024",  // T
    "0004 0444 4440",  // U
    "0024 2440",  // V
    "0014 1422 2234 3440",  // W
    "0044 4004",  // X
    "0022 4022 2224",  // Y
    "0040 4004 0444 1232",  // Z
    "3020 2024 2434",  // [
    "0044",  // backslash
    "1020 2024 2414",  // ]
    "1120 2031",  // ^
    "0444",  // _
    "1021",  // `
    "1242 4244 4404 0403 0343",  // a
    "0004 0444 4442 4202",  // b
    "4202 0204 0444",  // c
    "4044 4404 0402 0242",  // d
    "0343 4342 4202 0204 0444",  // e
    "4020 2024 1232",  // f
    "0242 4244 4414 4303 0302",  // g
    "0004 0242 4244",  // h
    "2224 2021",  // i
    "3234 3414 3031",  // j
    "0004 3103 0344",  // k
    "1020 2024 2434",  // l
    "0402 0242 4244 2224",  // m
    "0402 0242 4244",  // n
    "0242 4244 4404 0402",  // o
    "0402 0242 4243 4303",  // p
    "4442 4202 0203 0343",  // q
    "0204 0312 1242",  // r
    "4202 0203 0343 4344 4404",  // s
    "2024 1232 2434",  // t
    "0204 0444 4442",  // u
    "0224 2442",  // v
    "0214 1423 2334 3442",  // w
    "0244 4204",  // x
    "0223 4214",  // y
    "0242 4204 0444",  // z
    "3020 2024 2434 1222",  // {
    "2024",  // |
    "1020 2024 2414 2232",  // }
    "0211 1132 3241",  // ~
    "0040 0444 0221 0223 2342 2142",  // DEL (the fallback glyph)
    "0040 0444 0221 0223 2342 2142",  // 128 (the fallback glyph)
};
// Two lines across, two diagonals to a middle point: a box that does not name a character.
constexpr std::string_view Fallback = "0040 0444 0221 0223 2342 2142";

struct Font {
  std::array<Segment, SegmentCount + 6> segments{};
  std::array<int, GlyphCount + 2> start{};  // glyph g: segments [start[g], start[g + 1]); then the fallback
};

// Evaluated while compiling: a digit outside 0..4 or a stray character stops the build.
constexpr int8_t step(char digit) {
  if (digit < '0' || digit > '4') throw "grid steps are 0..4";
  return static_cast<int8_t>(digit - '0');
}

constexpr int parse(std::string_view text, std::array<Segment, SegmentCount + 6>& segments, int at) {
  if (text.size() % 5 != 4) throw "segments are four digits, one space apart";
  for (size_t i = 0; i + 4 <= text.size(); i += 5) {
    if (i + 4 < text.size() && text[i + 4] != ' ') throw "segments are four digits, one space apart";
    segments[at++] = Segment{step(text[i]), step(text[i + 1]), step(text[i + 2]), step(text[i + 3])};
  }
  return at;
}

constexpr Font buildFont() {
  Font font;
  int at = 0;
  for (int g = 0; g < GlyphCount; ++g) {
    font.start[g] = at;
    at = parse(Glyphs[g], font.segments, at);
  }
  font.start[GlyphCount] = at;
  font.start[GlyphCount + 1] = parse(Fallback, font.segments, at);
  return font;
}

constexpr Font TheFont = buildFont();
static_assert(TheFont.start[GlyphCount] == SegmentCount, "the glyph table holds every segment");

}  // namespace

std::span<const Segment> glyph(unsigned char code) {
  if (code == ' ') return {};
  const int g = code >= FirstCode && code <= LastCode ? code - FirstCode : GlyphCount;
  return std::span<const Segment>(TheFont.segments).subspan(TheFont.start[g], TheFont.start[g + 1] - TheFont.start[g]);
}

}  // namespace pemmora
