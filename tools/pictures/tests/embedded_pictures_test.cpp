// The pictures compiled into Zandor, through kelvara_embed_pictures as Zandor's build uses it.
#include <gtest/gtest.h>

#include "zandor_pictures.h"

namespace {

// Borrows the embedded arrays without copying or owning them.
struct View {
  const char* name;
  const uint32_t* words;
  int width, height;
};

// Each animation frame becomes a view of its own, so the per-picture checks cover all frames;
// frames of one group share a name in failure messages.
std::vector<View> everyPicture() {
  using namespace zandor_pictures;
  std::vector<View> views = {{"title", Title, TitleWidth, TitleHeight},
                             {"orbiter", Orbiter, OrbiterWidth, OrbiterHeight}};
  for (int k = 0; k < PulseCount; ++k) views.push_back({"pulse", Pulse[k], PulseWidth, PulseHeight});
  for (int k = 0; k < FlashCount; ++k) views.push_back({"flash", Flash[k], FlashWidth, FlashHeight});
  return views;
}

// Any non-zero alpha counts as opaque here; the test on transparent corners is what rules out
// values in between.
int opaqueCount(const View& view) {
  int count = 0;
  for (int i = 0; i < view.width * view.height; ++i) count += (view.words[i] >> 24) != 0;
  return count;
}

TEST(ZandorPictures, SizesAreTheOnesZandorDraws) {
  using namespace zandor_pictures;
  // Width and height are packed into one number, so a single comparison checks both: 190 * 1000 +
  // 100 = 190100. This reads clearly while heights stay below 1000.
  EXPECT_EQ(TitleWidth * 1000 + TitleHeight, 190100);
  EXPECT_EQ(PulseCount, 5);
  EXPECT_EQ(PulseWidth * 1000 + PulseHeight, 100090);
  EXPECT_EQ(FlashCount, 8);
  EXPECT_EQ(FlashWidth * 1000 + FlashHeight, 90090);
  EXPECT_EQ(OrbiterWidth * 1000 + OrbiterHeight, 8008);
}

TEST(ZandorPictures, OpaqueShapesOnTransparentCorners) {
  for (const View& view : everyPicture()) {
    // Counted first and compared once, so a bad picture gives one failure with a total instead of
    // one for each word.
    int mixedWords = 0;
    for (int i = 0; i < view.width * view.height; ++i) {
      const uint32_t alpha = view.words[i] >> 24;
      // Transparent words are wholly 0, opaque ones fully opaque: nothing in between.
      if (!(view.words[i] == 0 || alpha == 0xFF)) ++mixedWords;
    }
    EXPECT_EQ(mixedWords, 0) << view.name;
    const int w = view.width, h = view.height;
    // Indices of the four corners in row order; for an 8 x 8 picture they are 0, 7, 56 and 63.
    for (const int corner : {0, w - 1, (h - 1) * w, h * w - 1})
      EXPECT_EQ(view.words[corner], 0u) << view.name << " corner " << corner;
    EXPECT_NE(view.words[(h / 2) * w + w / 2] >> 24, 0u) << view.name << " is empty in the middle";
  }
}

// Each frame must have strictly more opaque pixels than the one before, so two frames of equal
// area fail as well.
TEST(ZandorPictures, PulseFramesGrowWithTheBass) {
  for (int k = 1; k < zandor_pictures::PulseCount; ++k)
    EXPECT_GT(opaqueCount({"pulse", zandor_pictures::Pulse[k], zandor_pictures::PulseWidth, zandor_pictures::PulseHeight}),
              opaqueCount({"pulse", zandor_pictures::Pulse[k - 1], zandor_pictures::PulseWidth, zandor_pictures::PulseHeight}))
        << "pulse frame " << k;
}

TEST(ZandorPictures, FlashFramesAllDiffer) {
  using namespace zandor_pictures;
  const size_t size = size_t(FlashWidth) * FlashHeight;
  // Starting b after a compares each pair once and never a frame with itself: 28 comparisons for 8
  // frames.
  for (int a = 0; a < FlashCount; ++a)
    for (int b = a + 1; b < FlashCount; ++b)
      EXPECT_FALSE(std::equal(Flash[a], Flash[a] + size, Flash[b])) << "flash frames " << a << " and " << b;
}

}  // namespace
