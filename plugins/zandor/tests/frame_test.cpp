/*
 * Drives renderFrame with hand-picked clock seconds and checks both the pixels and the State it
 * leaves behind. The first call fixes the start second, calls less than five seconds later draw
 * only the title, and later calls move and draw the scene. The tests therefore have to call in
 * clock order, except where the last one steps back on purpose. State carries over between calls,
 * so every test takes a new one from freshState.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime_random.h"
#include "plugin_harness.h"
#include "state.h"

namespace zandor {
namespace {

using testing_support::Picture;

PixelView frameOf(Picture& picture) { return {picture.pixels(), picture.width(), picture.height(), picture.pitch()}; }

// Seeds the generator after initialiseState, so the frames' draws start from the same value in
// every test, whatever the setup may have drawn.
std::unique_ptr<State> freshState() {
  auto state = std::make_unique<State>();
  initialiseState(*state);
  platform::srand(1);
  return state;
}

// The word of a picture at its centre pixel, where the scene draws nothing else at the start.
uint32_t centreWord(const PictureRecord& p) { return p.pixels[static_cast<size_t>(p.height / 2) * p.width + p.width / 2]; }

TEST(ZandorFrame, TitleAloneForTheFirstFiveSeconds) {
  auto state = freshState();
  const PictureRecord& title = state->pictures.title;
  FrameData loud = testing_support::sineFrame(0, 3, 100, 255);
  for (int64_t now = 1000; now < 1005; ++now) {
    // A new picture for each second, so no pixel of an earlier frame can satisfy the check. The
    // pitch of 301 exposes code that steps rows by the width of 300.
    Picture picture(300, 200, 301);
    renderFrame(*state, frameOf(picture), loud, now);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) {
        // The title's first word belongs at column 150 - 95 = 55, row 100 - 50 = 50.
        const int tx = x - (150 - 95), ty = y - (100 - 50);
        const bool inside = tx >= 0 && tx < title.width && ty >= 0 && ty < title.height;
        const uint32_t word = inside ? title.pixels[static_cast<size_t>(ty) * title.width + tx] : 0u;
        // A word whose top byte is 0 is not drawn, so the picture keeps its 0 there.
        ASSERT_EQ(picture.at(x, y), word >> 24 ? word : 0u) << "second " << now - 1000 << " at " << x << "," << y;
      }
    EXPECT_EQ(state->scene.d.value, 0.0) << "nothing moves during the title";
  }
  Picture picture(300, 200, 301);
  renderFrame(*state, frameOf(picture), loud, 1005);
  EXPECT_EQ(state->scene.d.value, 20.0);
  EXPECT_EQ(lineColour(state->scene), 0xFF408840u);
  EXPECT_EQ(picture.at(150, 100), centreWord(state->pictures.central[12])) << "very loud bass: F7, the last entry";
}

TEST(ZandorFrame, SilenceShowsP0AndTheRatesStayAtZero) {
  auto state = freshState();
  FrameData silence = testing_support::silentFrame();
  Picture picture(320, 240);
  // Ends at 6 s, one second short of the first rate mark, where newRates could set the values
  // moving.
  for (int64_t now = 2000; now <= 2006; ++now) renderFrame(*state, frameOf(picture), silence, now);
  EXPECT_EQ(picture.at(160, 120), centreWord(state->pictures.central[0]));
  EXPECT_EQ(state->scene.a.value, 20.0);
  EXPECT_EQ(state->scene.b.value, 4.0);
  EXPECT_EQ(state->scene.c.value, 20.0);
  EXPECT_EQ(state->scene.s.value, 0.1);
  // The sum of two equal doubles is exact, so no tolerance is needed.
  EXPECT_EQ(state->orbiters[0].phase, 0.1 * 2);  // two scene frames
}

// New rates once per seven-second mark, however many frames fall in that second.
TEST(ZandorFrame, RatesChangeOncePerSevenSecondMark) {
  auto state = freshState();
  FrameData silence = testing_support::silentFrame();
  Picture picture(160, 120);
  // The clock starts at 100, which puts the marks at 107 and 114.
  renderFrame(*state, frameOf(picture), silence, 100);
  renderFrame(*state, frameOf(picture), silence, 107);  // the mark
  EXPECT_TRUE(state->rateMarker);
  state->scene.a.rate = 0.0123;  // a stand-in that a second NewRates would replace
  renderFrame(*state, frameOf(picture), silence, 107);
  EXPECT_EQ(state->scene.a.rate, 0.0123);
  // Off the mark the marker drops again, so that the next mark counts as a new one.
  renderFrame(*state, frameOf(picture), silence, 108);
  EXPECT_FALSE(state->rateMarker);
  EXPECT_EQ(state->scene.a.rate, 0.0123);
  renderFrame(*state, frameOf(picture), silence, 114);
  // newRates sets either 0 or a drawn magnitude of at most 0.1; the fixed seed makes the outcome
  // the same in each run.
  EXPECT_NE(state->scene.a.rate, 0.0123);
}

// A system clock set back starts the scene over with the title.
TEST(ZandorFrame, ClockSetBackStartsOver) {
  auto state = freshState();
  FrameData silence = testing_support::silentFrame();
  Picture picture(320, 240);
  renderFrame(*state, frameOf(picture), silence, 5000);
  renderFrame(*state, frameOf(picture), silence, 5010);
  EXPECT_EQ(state->scene.d.value, 20.0);
  renderFrame(*state, frameOf(picture), silence, 4000);
  EXPECT_EQ(state->startSeconds, 4000);
  // Read after the restart, so the check holds whether or not the restart resets the phase.
  const double phase = state->orbiters[0].phase;
  renderFrame(*state, frameOf(picture), silence, 4004);
  EXPECT_EQ(state->orbiters[0].phase, phase) << "title again: nothing moves";
}

}  // namespace
}  // namespace zandor
