// Text masks: the title screen, song titles from the host and the script overlay.
#include "text_masks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "state.h"

namespace tavrix {
namespace {

constexpr const char* TitleText = "Tavrix";
constexpr const char* CreditText = "music in motion";
constexpr size_t MaxSongText = 255;

// A script name as the overlay shows it: without its last four characters (the extension).
std::string withoutExtension(const std::string& name) {
  // The characters are not checked, only counted: "tunnel.tms" gives "tunnel", a name of exactly
  // four gives nothing, and a shorter one stays whole.
  return name.size() < 4 ? name : name.substr(0, name.size() - 4);
}

// Copies the host's text (at most 255 characters) and gives it back; nullopt when there is none.
std::optional<std::string> hostText(HostQuery& host, const char* key) {
  const char* text = host.getText(key);
  if (!text) return std::nullopt;
  // The copy must be made before the release, after which the pointer belongs to the host again.
  std::string copy(text, strnlen(text, MaxSongText));
  host.releaseText(text);
  return copy;
}

// An artist and title given as one text ("Artist / Title" or "Artist/Title") are split.
void splitCombined(std::string& title, std::string& artist) {
  // Equal texts are the only sign of a combined one; a slash in a title with a different artist is
  // left alone.
  if (title != artist) return;
  // The spaced form is tried first so that a slash inside a name survives: "A/B / Song" gives
  // "A/B" and "Song".
  size_t at = title.find(" / ");
  size_t length = 3;
  if (at == std::string::npos) {
    at = title.find('/');
    length = 1;
  }
  if (at == std::string::npos) return;
  // The artist is cut first because the next line overwrites the text both come from.
  artist = title.substr(0, at);
  title = title.substr(at + length);
}

void querySong(State& state) {
  SongTitleDisplay& song = state.songTitles;
  if (!state.host) return;
  auto title = hostText(*state.host, "currentsongtitle");
  auto artist = title ? hostText(*state.host, "currentsongauthor") : std::nullopt;
  if (!title || !artist) {
    // Clearing also makes the same song count as new when the host names it again.
    song.title.clear();
    song.artist.clear();
    return;
  }
  splitCombined(*title, *artist);
  // Compared after splitting, as the stored texts are split too; the raw text would look new at
  // each query and restart the display.
  if (*title == song.title && *artist == song.artist) return;
  song.title = std::move(*title);
  song.artist = std::move(*artist);
  song.displayCount = 0;
  state.masks[SongTitleSlot].redraw = true;
}

}  // namespace

platform::text::Face* TextFont::face() {
  // Marked before the attempt, so a font that fails to open is not searched for again every frame;
  // callers then get null.
  if (!tried_) {
    tried_ = true;
    face_ = platform::text::Face::open("verdana", true);
  }
  return face_.get();
}

// 96 pixels to 72 points, with 36 added to round to the nearest: 10 points give 996 / 72 = 13.
int32_t PixelsForPoints(int32_t points) { return (points * 96 + 36) / 72; }

void UpdateTextMask(TextMask& mask, platform::text::Face* face, int32_t width, int32_t height,
                    const std::vector<TextLine>& lines) {
  // The lines are not compared with those already drawn, so whoever changes a text has to set
  // redraw, or the old mask stays.
  if (mask.width == width && mask.height == height && !mask.redraw) return;
  mask.width = width;
  mask.height = height;
  mask.redraw = false;
  mask.mask.assign(static_cast<size_t>(width) * height, 0);
  // Starts as an empty row range, so without a font or any usable line the stamp and overlay loops
  // do nothing.
  mask.firstRow = height;
  mask.endRow = 0;
  if (!face) return;
  for (const TextLine& line : lines) {
    // A picture too small for a font of at least one point shows no text.
    if (line.points <= 0) continue;
    // Has to come before measure, since the width used for centring depends on the size.
    face->setPixelHeight(PixelsForPoints(line.points));
    std::string text = line.text;
    std::replace(text.begin(), text.end(), '_', ' ');
    const int32_t x = line.centred ? line.x - face->measure(text) / 2 : line.x;
    face->draw(mask.mask.data(), width, height, width, x, line.y, text, 255);
    // Readers visit only these rows, so the range must cover every line, and the clamp keeps it
    // inside the buffer: a 40-pixel line at row 206 of 240 ends at 240, not 246.
    mask.firstRow = std::clamp(std::min(mask.firstRow, line.y), 0, height);
    mask.endRow = std::clamp(std::max(mask.endRow, line.y + face->lineHeight()), 0, height);
  }
}

// The picture must have the mask's width with no padding between rows; pixels without text keep
// their value.
void StampMask(const TextMask& mask, uint8_t* picture) {
  for (int32_t y = mask.firstRow; y < mask.endRow; ++y) {
    const size_t row = static_cast<size_t>(y) * mask.width;
    for (int32_t x = 0; x < mask.width; ++x) {
      if (mask.mask[row + x]) picture[row + x] = 255;
    }
  }
}

// The pitch counts pixels, not bytes, and top moves the mask's row 0 down in the output. Any
// nonzero coverage gets the full colour, without blending.
void OverlayMask(const TextMask& mask, uint32_t* pixels, int32_t pitch, int32_t top,
                 uint32_t colour) {
  for (int32_t y = mask.firstRow; y < mask.endRow; ++y) {
    const uint8_t* in = mask.mask.data() + static_cast<size_t>(y) * mask.width;
    uint32_t* out = pixels + static_cast<size_t>(top + y) * pitch;
    for (int32_t x = 0; x < mask.width; ++x) {
      if (in[x]) out[x] = colour;
    }
  }
}

const TextMask& TitleScreenMask(State& state) {
  const int32_t w = state.frame.width, h = state.frame.height, l = h / 8;
  TextMask& mask = state.masks[TitleScreenSlot];
  // These texts never change, so the size check alone keeps the mask current. At a height of 240
  // the title has 45 points at row 60 and the credit 27 at row 120.
  UpdateTextMask(mask, state.font.face(), w, h,
                 {{TitleText, w / 2, h / 2 - 2 * l, l * 15 / 10, true},
                  {CreditText, w / 2, h / 2, l * 9 / 10, true}});
  return mask;
}

void StepSongTitles(State& state) {
  if (!state.settings.showTitles) return;
  SongTitleDisplay& song = state.songTitles;
  // The old value is compared, so calls that see 0 to 50 pass by and the 52nd, seeing 51, asks the
  // host.
  if (song.queryCounter++ > 50) {
    song.queryCounter = 0;
    querySong(state);
  }
  // Both parts are needed: a new song resets only the count, which is enough to get past this line
  // although burned is still set from the last one.
  if (song.displayCount > 150 && song.burned) return;
  const Geometry& g = state.frame;
  const int32_t l = g.height / 12;
  TextMask& mask = state.masks[SongTitleSlot];
  UpdateTextMask(mask, state.font.face(), g.width, g.height,
                 {{song.artist, 5, 5, l * 14 / 10, false},
                  {song.title, 5, 2 * l + 5, l * 11 / 10, false}});
  // The counts 0 to 150 give 151 overlaid frames; the next frame stamps the text once instead of
  // overlaying it.
  if (song.displayCount > 150) {
    StampMask(mask, state.pictures.current());
    mask.redraw = true;
    song.burned = true;
  } else {
    OverlayMask(mask, g.pixels, g.pitch, g.top, state.palettes.live[255]);
    song.burned = false;
    ++song.displayCount;
  }
}

void StepScriptOverlay(State& state) {
  if (state.overlayCounter == 0) return;
  const Geometry& g = state.frame;
  const int32_t h = g.height, l = h / 8, points = l * 9 / 10;
  TextMask& mask = state.masks[OverlaySlot];
  // The names enter the mask only when it is redrawn. The flag set after the burn-in makes the
  // next showing pick up the current ones.
  UpdateTextMask(mask, state.font.face(), g.width, h,
                 {{"Current Scripts:", 5, h - 4 * l - 10, points, false},
                  {"Color: " + withoutExtension(state.palettes.colorName), 5, h - 3 * l - 8, points, false},
                  {"Wave: " + withoutExtension(state.waveforms.waveformName), 5, h - 2 * l - 6, points, false},
                  {"Move: " + withoutExtension(state.maps.shownName), 5, h - l - 4, points, false}});
  OverlayMask(mask, g.pixels, g.pitch, g.top, state.palettes.live[255]);
  // The last frame is both shown and stamped, so the text passes into the picture without a gap.
  if (--state.overlayCounter == 0) {
    StampMask(mask, state.pictures.current());
    mask.redraw = true;
  }
}

// 0 or 1 starts a run of 150 frames. During a run the counter becomes 1, not 0, because the step
// returns early on 0 and would skip the burn-in.
void ClickOverlay(State& state) { state.overlayCounter = state.overlayCounter < 2 ? 150 : 1; }

}  // namespace tavrix
