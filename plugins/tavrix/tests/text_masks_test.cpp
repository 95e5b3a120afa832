/*
 * Checks that text reaches the screen in two ways: first laid over the output picture in the
 * palette's text colour, later stamped as 255 into the intensity picture. The fixture ties a state
 * to a padded output picture, and the tests step the overlay or the song titles frame by frame.
 * Both buffers are turned into 0/1 flags and compared with a mask drawn from the expected lines. A
 * table-driven host stands in for the player and counts the texts it gets back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "plugin_harness.h"
#include "tavrix_test_support.h"
#include "text_masks.h"

namespace tavrix {
namespace {

using ::testing_support::Picture;

constexpr uint32_t TextColour = 0x00ABCDEF;

// A host that answers from a table and counts the texts given back.
class FakeHost : public HostQuery {
 public:
  std::map<std::string, std::string> texts;
  int released = 0;

  // A missing key gives nullptr, the answer for "no text". Each other answer is a fresh strdup
  // copy, which releaseText must free.
  const char* getText(const char* key) override {
    const auto found = texts.find(key);
    return found == texts.end() ? nullptr : strdup(found->second.c_str());
  }
  void releaseText(const char* text) override {
    std::free(const_cast<char*>(text));
    ++released;
  }
};

class TavrixText : public ::testing::Test {
 protected:
  // The pitch is three pixels wider than the picture, so code that steps rows by width instead of
  // pitch lands in the wrong place.
  TavrixText() : picture(Width, Height, Width + 3) {
    testing_support::useTestClocks(state);
    state.frame = FrameGeometry(picture.pixels(), Width, Height, picture.pitch(), 100);
    state.pictures.allocate(Width, Height);
    // The overlays take their colour from live entry 255, so shown() can find text by this one
    // value.
    state.palettes.live[255] = TextColour;
  }

  // The mask these lines give on a fresh mask.
  std::vector<uint8_t> expectedMask(const std::vector<TextLine>& lines) {
    // The expected mask comes from the same drawing code and font, so the comparisons check texts,
    // sizes and positions, not the shape of the letters.
    TextMask mask;
    UpdateTextMask(mask, state.font.face(), Width, Height, lines);
    return mask.mask;
  }

  // Pixels in the text colour, and bytes of 255 in the intensity picture, as 0/1 masks.
  std::vector<uint8_t> shown() const {
    // Row by row without padding, the same order as a mask, so the vectors compare directly.
    std::vector<uint8_t> result;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) result.push_back(picture.at(x, y) == TextColour);
    return result;
  }
  std::vector<uint8_t> stamped() {
    const uint8_t* p = state.pictures.current();
    std::vector<uint8_t> result;
    for (int i = 0; i < Width * Height; ++i) result.push_back(p[i] == 255);
    return result;
  }
  // Counts only the value 1; a raw mask holds other nonzero values and has to go through asFlags
  // first.
  static long setCount(const std::vector<uint8_t>& flags) { return std::count(flags.begin(), flags.end(), 1); }
  static std::vector<uint8_t> asFlags(std::vector<uint8_t> mask) {
    for (uint8_t& v : mask) v = v != 0;
    return mask;
  }

  static constexpr int Width = 320, Height = 240;
  State state;
  Picture picture;
};

TEST_F(TavrixText, TheFaceIsABoldSans) {
  ASSERT_NE(state.font.face(), nullptr) << "no font could be opened";
  EXPECT_TRUE(state.font.face()->bold());
  EXPECT_EQ(PixelsForPoints(27), 36);
  EXPECT_EQ(PixelsForPoints(10), 13);  // 13.33 rounded
}

TEST_F(TavrixText, OverlayIsBurnedIntoThePictureAfterASecondClick) {
  // The last four characters are dropped as the extension, while "ab" is too short and stays
  // whole.
  state.palettes.colorName = "warm.tcs";
  state.waveforms.waveformName = "ab";
  state.maps.shownName = "tunnel.tms";
  // With a height of 240, l is 30 and the lines are 27 points high, starting at rows 110, 142, 174
  // and 206.
  const int l = Height / 8, points = l * 9 / 10;
  const auto mask = asFlags(expectedMask({{"Current Scripts:", 5, Height - 4 * l - 10, points, false},
                                          {"Color: warm", 5, Height - 3 * l - 8, points, false},
                                          {"Wave: ab", 5, Height - 2 * l - 6, points, false},
                                          {"Move: tunnel", 5, Height - l - 4, points, false}}));
  // Without this, a missing font would give empty masks on both sides and the comparisons would
  // prove nothing.
  ASSERT_GT(setCount(mask), 500);

  StepScriptOverlay(state);
  EXPECT_EQ(setCount(shown()), 0) << "nothing until a click";
  ClickOverlay(state);
  EXPECT_EQ(state.overlayCounter, 150);
  StepScriptOverlay(state);
  EXPECT_EQ(shown(), mask);
  EXPECT_EQ(setCount(stamped()), 0);

  // The counter stands at 149 here, so the click cuts it to 1, and the next step both shows the
  // text and burns it in.
  ClickOverlay(state);  // while it is up: one more frame
  EXPECT_EQ(state.overlayCounter, 1);
  StepScriptOverlay(state);
  EXPECT_EQ(state.overlayCounter, 0);
  EXPECT_EQ(stamped(), mask) << "burned into the picture, for the move map to carry away";
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST_F(TavrixText, SongTitlesFromTheHostShowThenBurnIn) {
  FakeHost host;
  host.texts = {{"currentsongtitle", "The Artist / A Song"}, {"currentsongauthor", "The Artist / A Song"}};
  state.host = &host;
  for (int frame = 1; frame <= 51; ++frame) StepSongTitles(state);
  EXPECT_EQ(host.released, 0) << "the host is asked once every 52 frames";
  StepSongTitles(state);
  EXPECT_EQ(host.released, 2);
  EXPECT_EQ(state.songTitles.artist, "The Artist");
  EXPECT_EQ(state.songTitles.title, "A Song");
  // l is 20: the artist has 28 points at row 5, the song 22 points at row 45.
  const int l = Height / 12;
  const auto mask = asFlags(expectedMask({{"The Artist", 5, 5, l * 14 / 10, false},
                                          {"A Song", 5, 2 * l + 5, l * 11 / 10, false}}));
  EXPECT_EQ(shown(), mask) << "the artist above the song";
  // The 52nd step has already shown the text once, so 150 more make 151. The host is asked twice
  // more on the way, but the same texts do not restart the count.
  for (int frame = 0; frame < 150; ++frame) StepSongTitles(state);
  EXPECT_EQ(state.songTitles.displayCount, 151);
  EXPECT_EQ(setCount(stamped()), 0);
  StepSongTitles(state);
  EXPECT_TRUE(state.songTitles.burned);
  EXPECT_EQ(stamped(), mask);
}

TEST_F(TavrixText, SongTextsAreSplitOnlyWhenTitleAndAuthorAreOneText) {
  const struct {
    const char* title;
    const char* author;
    const char* expectedArtist;
    const char* expectedTitle;
  } cases[] = {
      {"Band / Song", "Band / Song", "Band", "Song"},
      {"AC/DC / Song", "AC/DC / Song", "AC/DC", "Song"},
      {"Band/Song", "Band/Song", "Band", "Song"},
      {"Alone", "Alone", "Alone", "Alone"},
      {"A / Title", "Someone", "Someone", "A / Title"},
      {"Title", nullptr, "", ""},  // no author: both empty
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.texts["currentsongtitle"] = c.title;
    if (c.author) host.texts["currentsongauthor"] = c.author;
    state.host = &host;
    state.songTitles = SongTitleDisplay{};
    // Old texts show that a missing author really clears both fields.
    state.songTitles.title = state.songTitles.artist = "earlier";
    // 51 is past the limit of 50, so the very next step asks the host.
    state.songTitles.queryCounter = 51;
    StepSongTitles(state);
    EXPECT_EQ(state.songTitles.artist, c.expectedArtist) << c.title;
    EXPECT_EQ(state.songTitles.title, c.expectedTitle) << c.title;
  }
  // Each host lived for one turn of the loop only, so the state must not keep the last pointer.
  state.host = nullptr;
}

}  // namespace
}  // namespace tavrix
