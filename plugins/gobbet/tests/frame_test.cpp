#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "plugin_harness.h"
#include "state.h"

namespace gobbet {
namespace {

using testing_support::Picture;

// A state as initialise leaves it, from a palette of strong colours and a picture of diagonal
// stripes, without a file.
std::unique_ptr<State> readyState() {
  auto state = std::make_unique<State>();
  buildColourWheel(state->wheel);
  for (int e = 0; e < PaletteSize; ++e) {
    const uint32_t word = static_cast<uint32_t>(e) << 16 | static_cast<uint32_t>(255 - e) << 8 | static_cast<uint32_t>((e * 5) & 0xFF);
    state->colours[static_cast<size_t>(e)] = toHueColour(state->wheel, word);
  }
  for (int r = 0; r < PictureSize; ++r)
    for (int c = 0; c < PictureSize; ++c) state->picture[static_cast<size_t>(r) * PictureSize + c] = static_cast<uint8_t>(r * 3 + c);
  return state;
}

TEST(GobbetFrame, BandsSmoothWithIntegerDivisions) {
  FrameData frame = testing_support::silentFrame();
  for (int c = 0; c < 2; ++c) {
    for (int bin = 0; bin <= 4; ++bin) frame.spectrum[c][bin] = 255;     // sum 2550
    for (int bin = 15; bin <= 29; ++bin) frame.spectrum[c][bin] = 100;   // sum 3000
    for (int bin = 50; bin <= 119; ++bin) frame.spectrum[c][bin] = 10;   // sum 1400
  }
  Bands bands;
  updateBands(bands, frame);
  EXPECT_EQ(bands.b1, 102);  // (510 + 0) / 5
  EXPECT_EQ(bands.b2, 27);   // (300 + 0) / 11
  EXPECT_EQ(bands.b3, 12);   // (140 + 0) / 11
  updateBands(bands, frame);
  EXPECT_EQ(bands.b1, 183);  // (510 + 408) / 5
  EXPECT_EQ(bands.b2, 51);   // (300 + 270) / 11
  EXPECT_EQ(bands.b3, 23);   // (140 + 120) / 11
}

// With no treble the palette is the file's; hues turn by (b1 + b2 + b3) / 10 per frame and a
// full turn of 1530 brings the palette back.
TEST(GobbetFrame, FullHueTurnReturnsThePalette) {
  auto state = readyState();
  std::array<uint32_t, PaletteSize> asRead;
  for (int e = 0; e < PaletteSize; ++e) asRead[static_cast<size_t>(e)] = toPixel(state->wheel, state->colours[static_cast<size_t>(e)]);
  updatePalette(*state);
  EXPECT_EQ(state->palette, asRead) << "silence: no turn";

  state->bands = {45, 30, 15};  // l = 241, turn 9 per frame
  std::array<uint32_t, PaletteSize> first{};
  for (int frame = 1; frame <= 170; ++frame) {
    updatePalette(*state);
    if (frame == 1) first = state->palette;
    if (frame == 85) {
      EXPECT_NE(state->palette, first) << "half a turn on";
    }
  }
  updatePalette(*state);  // 171 frames: 1539 = one full turn after the first
  EXPECT_EQ(state->palette, first);
}

// In silence every region shows the picture as it is, one row lower.
TEST(GobbetFrame, SilentFrameIsThePictureWithRegionsOneRowLower) {
  auto state = readyState();
  const int width = 200, height = 150;
  Picture picture(width, height, 203);
  FrameData silence = testing_support::silentFrame();
  ASSERT_EQ(renderFrame(*state, picture.pixels(), width, height, 203, silence), 1);
  EXPECT_TRUE(picture.outsideUntouched());

  const int ustep = 0xFFFF / width, vstep = 0xFFFF / height;
  // Regions at frame 0 and silence: A (58, 71), B (138, 65), C (50, 145), D (55, 20), sized
  // W/4 x H/4, W/4 x H/4, 65 W/100 x H/5 and 2W/3 x H/5.
  struct Box {
    int px, py, mw, mh;
  };
  const Box boxes[] = {{58, 71, 50, 37}, {138, 65, 50, 37}, {50, 145, 130, 30}, {55, 20, 133, 30}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int sourceRow = y;
      for (const Box& b : boxes) {
        const int x0 = b.px * width / 256, y0 = b.py * height / 256;
        if (x >= x0 && x < x0 + b.mw && y >= y0 + 1 && y <= y0 + b.mh) sourceRow = y - 1;
      }
      const uint8_t index = state->picture[static_cast<size_t>((sourceRow * vstep) >> 8) * PictureSize + ((x * ustep) >> 8)];
      ASSERT_EQ(picture.at(x, y), state->palette[index]) << x << "," << y;
    }
}

// Rows spread over threads give the same frames as one thread, under loud, changing audio.
TEST(GobbetFrame, ThreadCountDoesNotChangeThePicture) {
  auto one = readyState(), three = readyState();
  three->threads = 3;
  Picture a(301, 257, 305), b(301, 257, 305);
  for (int frame = 0; frame < 6; ++frame) {
    FrameData data = testing_support::sineFrame(33u * frame, 3, 90, static_cast<uint8_t>(40 * frame + 15));
    ASSERT_EQ(renderFrame(*one, a.pixels(), 301, 257, 305, data), 1);
    ASSERT_EQ(renderFrame(*three, b.pixels(), 301, 257, 305, data), 1);
    ASSERT_EQ(a.visible(), b.visible()) << "frame " << frame;
  }
  EXPECT_GT(one->bands.b3, 256) << "the treble went past 256: false colours were drawn too";
}

TEST(GobbetFrame, NothingIsDrawnWithoutAPictureOrASize) {
  FrameData loud = testing_support::sineFrame(0, 3, 90, 200);
  auto failed = readyState();
  failed->failed = true;
  Picture picture(20, 10, 23, 0x123456u);
  EXPECT_EQ(renderFrame(*failed, picture.pixels(), 20, 10, 23, loud), 0);
  for (uint32_t p : picture.visible()) ASSERT_EQ(p, 0x123456u);

  auto state = readyState();
  for (const auto& [w, h] : {std::pair{0, 10}, std::pair{20, 0}, std::pair{0, 0}})
    EXPECT_EQ(renderFrame(*state, picture.pixels(), w, h, 23, loud), 1);
  for (uint32_t p : picture.visible()) ASSERT_EQ(p, 0x123456u);
  EXPECT_TRUE(picture.outsideUntouched());

  state->frameCounter = INT32_MAX;  // the counter wraps, as a 32-bit one does
  renderFrame(*state, picture.pixels(), 20, 10, 23, loud);
  EXPECT_EQ(state->frameCounter, INT32_MIN);
}

}  // namespace
}  // namespace gobbet
