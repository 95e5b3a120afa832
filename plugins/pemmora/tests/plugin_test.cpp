/*
 * Tests the plug-in on two levels: through the descriptor of the loaded library, as a host would
 * call it, and directly through pemmora::start and renderFrame, where the test chooses the time
 * step itself. Synthetic silent, sine and beat frames go in, and the checks read the picture that
 * comes out: white in the side margins reveals the captions. The plug-in keeps its state between
 * render calls, so call order and timestamps decide the results.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugin_harness.h"
#include "state.h"

namespace {

using testing_support::Picture;
using testing_support::PluginLibrary;
using testing_support::silentFrame;
using testing_support::sineFrame;

constexpr uint32_t White = 0xFFFFFF;

// White only comes from the captions: the margins' hue colours always lack one channel.
bool captionsShown(const Picture& picture, int margin) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < margin; ++x)
      if (picture.at(x, y) == White || picture.at(picture.width() - 1 - x, y) == White) return true;
  return false;
}

// Full scale in the low band after silence: a beat.
FrameData beatFrame(uint32_t milliseconds) {
  FrameData frame = silentFrame(milliseconds);
  // Each sample is two bytes, low byte first: 0xFF then 0x7F gives 0x7FFF = 32767, the largest
  // signed 16-bit value.
  for (int channel = 0; channel < AudioChannels; ++channel)
    for (int k = 0; k < pemmora::Samples; ++k) {
      frame.waveform[channel][2 * k] = -1;     // 0xFF
      frame.waveform[channel][2 * k + 1] = 0x7F;
    }
  return frame;
}

TEST(PemmoraPlugin, DescriptorAndEntryPoints) {
  PluginLibrary library(PEMMORA_PATH);
  PluginDescriptor& plugin = library.descriptor();
  EXPECT_EQ(plugin.version, 3u);
  EXPECT_STREQ(plugin.name, "Pemmora v0.1 (2001/10/02)");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum));
  EXPECT_EQ(plugin.saveSettings("/nonexistent/x.ini"), 1);
  EXPECT_EQ(plugin.loadSettings("/nonexistent/x.ini"), 1);
  EXPECT_EQ(plugin.clicked(3, 4, 1), 1);
  EXPECT_EQ(plugin.receiveQueryInterface(nullptr), 1);

  // Before initialise nothing is drawn.
  Picture picture(64, 48, 70, 0x123456);
  FrameData frame = sineFrame(10, 3, 90, 0);
  EXPECT_EQ(picture.render(plugin, frame), 0);
  EXPECT_EQ(picture.visible(), std::vector<uint32_t>(64 * 48, 0x123456));

  EXPECT_EQ(plugin.initialise(), 1);
  EXPECT_EQ(picture.render(plugin, frame), 1);
  EXPECT_TRUE(captionsShown(picture, 64 / 5 - 1));
  // The same milliseconds again: skipped, the picture stays.
  const std::vector<uint32_t> drawn = picture.visible();
  // If the first render had left the fill colour, the equality below would hold without proving
  // that the repeated frame was skipped.
  EXPECT_NE(drawn, std::vector<uint32_t>(64 * 48, 0x123456));
  EXPECT_EQ(picture.render(plugin, frame), 1);
  EXPECT_EQ(picture.visible(), drawn);
  frame.milliseconds = 43;
  EXPECT_EQ(picture.render(plugin, frame), 1);
  EXPECT_NE(picture.visible(), drawn);
  EXPECT_EQ(plugin.deinitialise(), 1);
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(PemmoraPlugin, IntroEndsAfterFiveSecondsOrOnABeatAfterTwo) {
  struct Case {
    double beatAt;     // s of T; 0 for none
    double introEnds;  // first frame without captions
  };
  // A beat at 1.5 s comes too early and changes nothing; those at 2.5 s and 4.0 s end the intro in
  // their own frame.
  const Case cases[] = {{0.0, 5.1}, {1.5, 5.1}, {2.5, 2.5}, {4.0, 4.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "beat at " << c.beatAt);
    pemmora::State state;
    pemmora::start(state);
    Picture picture(100, 60);
    double ended = 0.0;
    // Sixty steps of 0.1 s reach 6 s, past the latest expected end; an intro that never ends
    // leaves ended at 0 and fails below.
    for (int frame = 1; frame <= 60 && ended == 0.0; ++frame) {
      const double t = frame * 0.1;
      // frame * 0.1 is not exact in binary, hence the tolerance; at a tenth of the step it still
      // matches one frame only.
      const bool beat = c.beatAt > 0 && std::abs(t - c.beatAt) < 0.01;
      const FrameData data = beat ? beatFrame(frame) : silentFrame(frame);
      pemmora::renderFrame(state, picture.pixels(), 100, 60, 100, data, 0.1);
      if (!captionsShown(picture, 14)) ended = t;
    }
    EXPECT_NEAR(ended, c.introEnds, 1e-9);
  }
}

TEST(PemmoraPlugin, ChangingSizesInOneRunStayInside) {
  PluginLibrary library(PEMMORA_PATH);
  PluginDescriptor& plugin = library.descriptor();
  plugin.initialise();
  struct Size {
    int width, height, pitch;
  };
  // From wide margins to pictures narrower than the last margin and back.
  const Size sizes[] = {{1200, 80, 1201}, {7, 3, 9}, {1, 1, 1}, {2, 9, 2}, {5, 600, 8}, {300, 200, 300}, {0, 5, 4}};
  uint32_t milliseconds = 0;
  for (const Size& s : sizes) {
    Picture picture(s.width, s.height, s.pitch, 0x00808080);
    for (int frame = 0; frame < 4; ++frame) {
      // Only the chosen branch runs, so time advances 33 ms once per frame. The counter also runs
      // on across sizes, because a repeated timestamp would be skipped and test nothing.
      FrameData data = frame % 2 ? beatFrame(milliseconds += 33) : sineFrame(milliseconds += 33, 1 + frame, 127, 0);
      ASSERT_EQ(picture.render(plugin, data), 1);
      ASSERT_TRUE(picture.outsideUntouched()) << s.width << "x" << s.height;
    }
  }
}

}  // namespace
