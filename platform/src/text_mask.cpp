#include "platform/text_mask.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace platform::text {
namespace {

constexpr int DefaultPixelHeight = 16;
constexpr const char* FontconfigLibrary = "libfontconfig.so.1";
constexpr char32_t ReplacementCharacter = 0xFFFD;

// The font libraries of this process. Fontconfig gets a configuration of our own rather than the
// process-wide default, so that releasing it here never disturbs a toolkit that shares the
// process. FreeType allows one library object across threads only with a lock around creating
// and releasing faces; `lock` also serialises the fontconfig calls.
struct FontLibraries {
  std::mutex lock;
  FcConfig* config = nullptr;
  FT_Library freetype = nullptr;

  FontLibraries() {
    // A plug-in that draws text may be loaded and unloaded many times in one process. Fontconfig
    // keeps process-wide caches that only FcFini releases (which would pull them from under
    // anyone else in the process); were libfontconfig unloaded together with the plug-in, they
    // would be lost with every load. Keeping it loaded keeps them for the next load.
    dlopen(FontconfigLibrary, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    config = FcInitLoadConfigAndFonts();
    if (FT_Init_FreeType(&freetype) != 0) freetype = nullptr;
  }
  ~FontLibraries() {
    if (config) FcConfigDestroy(config);
    if (freetype) FT_Done_FreeType(freetype);
  }
};

// Created on first use (thread-safe static initialisation); every face holds a reference, so the
// libraries outlive faces that are destroyed after this static.
std::shared_ptr<FontLibraries> fontLibraries() {
  static const std::shared_ptr<FontLibraries> libraries = std::make_shared<FontLibraries>();
  return libraries;
}

// The next code point of `text` from `pos`, advancing `pos`. A byte sequence that is not valid
// UTF-8 (overlong, surrogate, above U+10FFFF, cut short) gives U+FFFD and consumes its maximal
// valid prefix, at least one byte.
char32_t nextCodePoint(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return ReplacementCharacter;
  }
  char32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (pos >= text.size()) return ReplacementCharacter;
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return ReplacementCharacter;
    code = (code << 6) | (byte & 0x3F);
    ++pos;
  }
  return code;
}

bool isControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// 26.6 fixed point to whole pixels, rounding up.
int64_t ceilPixels(FT_Pos value) { return (static_cast<int64_t>(value) + 63) >> 6; }

}  // namespace

struct Face::State {
  std::shared_ptr<FontLibraries> libraries;
  FT_Face face = nullptr;
  std::string file;
  bool embolden = false;  // fontconfig asks for synthetic bold (no bold face in the family)
  int pixelHeight = 0;
  // Advance in pixels per glyph index at the current size; -1 until measured. Bounded by the
  // face's glyph count.
  std::vector<int> advances;
  // How far any glyph's ink reaches from its pen position at the current size, in pixels: the
  // face's bounding box, widened by what emboldening adds. Lets drawing skip glyphs off the mask.
  int64_t inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0;

  ~State() {
    if (!face) return;
    std::lock_guard guard(libraries->lock);
    FT_Done_Face(face);
  }

  // Loads a glyph outline at the current size, hinted for monochrome, emboldened if needed.
  bool load(FT_UInt index) const {
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
    if (embolden) FT_GlyphSlot_Embolden(face->glyph);
    return true;
  }

  int advance(FT_UInt index) {
    if (index >= advances.size()) return 0;
    int& cached = advances[index];
    if (cached < 0) {
      cached = load(index) ? static_cast<int>(std::max<FT_Pos>(0, (face->glyph->advance.x + 32) >> 6)) : 0;
    }
    return cached;
  }

  FT_UInt glyphIndex(char32_t code) const { return FT_Get_Char_Index(face, code); }

  // Calls `visit(glyph index, pen x)` for each drawable character, pen starting at `x`; stops
  // when `visit` returns false. Returns the pen position after the last character visited.
  template <typename Visit>
  int64_t layOut(std::string_view utf8, int64_t x, Visit&& visit) {
    int64_t pen = x;
    for (size_t pos = 0; pos < utf8.size();) {
      const char32_t code = nextCodePoint(utf8, pos);
      if (isControl(code)) continue;
      const FT_UInt index = glyphIndex(code);
      if (!visit(index, pen)) break;
      pen += advance(index);
    }
    return pen;
  }

  // Renders the loaded glyph into the mask with its pen at (penX, baseline).
  void blit(uint8_t* mask, int width, int height, int stride, int64_t penX, int64_t baseline,
            uint8_t value) const {
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
    const int64_t left = penX + slot->bitmap_left, top = baseline - slot->bitmap_top;
    const int64_t rows = bitmap.rows, columns = bitmap.width;
    const int64_t firstRow = std::max<int64_t>(0, -top), endRow = std::min<int64_t>(rows, height - top);
    const int64_t firstColumn = std::max<int64_t>(0, -left);
    const int64_t endColumn = std::min<int64_t>(columns, width - left);
    const int64_t pitch = bitmap.pitch;
    for (int64_t r = firstRow; r < endRow; ++r) {
      // A negative pitch stores the rows bottom up from the start of the buffer.
      const unsigned char* bits = bitmap.buffer + (pitch >= 0 ? r * pitch : (rows - 1 - r) * -pitch);
      uint8_t* out = mask + static_cast<size_t>(top + r) * stride + left;
      for (int64_t c = firstColumn; c < endColumn; ++c)
        if (bits[c >> 3] & (0x80 >> (c & 7))) out[c] = value;
    }
  }
};

Face::Face(std::unique_ptr<State> state) : state_(std::move(state)) {}
Face::~Face() = default;

std::unique_ptr<Face> Face::open(std::string_view family, bool bold) {
  auto libraries = fontLibraries();
  if (!libraries->config || !libraries->freetype) return nullptr;
  std::lock_guard guard(libraries->lock);
  FcConfig* config = libraries->config;

  FcPattern* pattern = FcPatternCreate();
  const std::string familyName(family.substr(0, family.find('\0')));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* candidates = FcFontSort(config, pattern, FcTrue, nullptr, &result);

  std::unique_ptr<State> state;
  for (int i = 0; candidates && i < candidates->nfont && !state; ++i) {
    FcPattern* font = FcFontRenderPrepare(config, pattern, candidates->fonts[i]);
    if (!font) continue;
    FcChar8* file = nullptr;
    int index = 0;
    FcBool embolden = FcFalse;
    FT_Face face = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden);
      if (FT_New_Face(libraries->freetype, reinterpret_cast<const char*>(file), index, &face) == 0 &&
          (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)) {
        FT_Done_Face(face);
        face = nullptr;
      }
    }
    if (face) {
      state = std::make_unique<State>();
      state->libraries = libraries;
      state->face = face;
      state->file = reinterpret_cast<const char*>(file);
      state->embolden = bold && embolden;
    }
    FcPatternDestroy(font);
  }
  if (candidates) FcFontSetDestroy(candidates);
  FcPatternDestroy(pattern);
  if (!state) return nullptr;

  std::unique_ptr<Face> opened(new Face(std::move(state)));
  opened->setPixelHeight(DefaultPixelHeight);
  return opened;
}

std::string Face::name() const {
  const FT_Face face = state_->face;
  std::string name = face->family_name ? face->family_name : "";
  if (face->style_name && std::string_view(face->style_name) != "Regular")
    name += std::string(" ") + face->style_name;
  if (state_->embolden) name += " (emboldened)";
  return name;
}

const std::string& Face::file() const { return state_->file; }

bool Face::bold() const {
  return state_->embolden || (state_->face->style_flags & FT_STYLE_FLAG_BOLD);
}

void Face::setPixelHeight(int pixels) {
  State& s = *state_;
  pixels = std::clamp(pixels, 1, MaxPixelHeight);
  if (pixels == s.pixelHeight) return;
  s.pixelHeight = pixels;
  FT_Set_Pixel_Sizes(s.face, 0, static_cast<FT_UInt>(pixels));
  s.advances.assign(static_cast<size_t>(std::max<FT_Long>(0, s.face->num_glyphs)), -1);
  const FT_Size_Metrics& metrics = s.face->size->metrics;
  // FT_GlyphSlot_Embolden grows an outline by about 1/24 em.
  const int64_t bolder = s.embolden ? pixels / 24 + 2 : 0;
  s.inkLeft = -ceilPixels(FT_MulFix(s.face->bbox.xMin, metrics.x_scale)) + bolder + 1;
  s.inkRight = ceilPixels(FT_MulFix(s.face->bbox.xMax, metrics.x_scale)) + bolder + 1;
  s.inkTop = ceilPixels(FT_MulFix(s.face->bbox.yMax, metrics.y_scale)) + bolder + 1;
  s.inkBottom = -ceilPixels(FT_MulFix(s.face->bbox.yMin, metrics.y_scale)) + bolder + 1;
}

int Face::pixelHeight() const { return state_->pixelHeight; }

int Face::ascent() const { return static_cast<int>(ceilPixels(state_->face->size->metrics.ascender)); }

int Face::descent() const {
  return static_cast<int>(ceilPixels(-state_->face->size->metrics.descender));
}

int Face::lineHeight() const { return ascent() + descent(); }

int Face::measure(std::string_view utf8) const {
  const int64_t width = state_->layOut(utf8, 0, [](FT_UInt, int64_t) { return true; });
  return static_cast<int>(std::min<int64_t>(width, INT_MAX));
}

void Face::draw(uint8_t* mask, int width, int height, int stride, int x, int y,
                std::string_view utf8, uint8_t value) const {
  if (!mask || width <= 0 || height <= 0 || stride < width) return;
  State& s = *state_;
  const int64_t baseline = static_cast<int64_t>(y) + ascent();
  if (baseline + s.inkBottom < 0 || baseline - s.inkTop >= height) return;
  s.layOut(utf8, x, [&](FT_UInt index, int64_t pen) {
    if (pen - s.inkLeft >= width) return false;  // advances are never negative
    if (pen + s.inkRight >= 0 && s.load(index)) s.blit(mask, width, height, stride, pen, baseline, value);
    return true;
  });
}

}  // namespace platform::text
