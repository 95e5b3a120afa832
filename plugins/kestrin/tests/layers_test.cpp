#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "plugin_harness.h"
#include "state.h"

namespace kestrin {
namespace {

using Screen = testing_support::Picture;

Canvas canvasOf(Screen& screen) { return {screen.pixels(), screen.width(), screen.height(), screen.pitch()}; }

Settings everythingShown() {
  Settings s;
  s.dotsVisible = s.sphereVisible = s.ringsRedVisible = s.ringsGreenVisible = 1;
  s.sphereOpaque = Opaque;
  return s;
}

TEST(Depth, FromFarBehindToStraightAheadWithinTheByte) {
  struct Case {
    double c;
    int32_t depth;
  };
  // Straight ahead (c = 1, as a point reaches at B = pi/2 exactly) would be 256.
  const Case cases[] = {{-1, 0}, {-0.999, 1}, {0, 128}, {0.5, 192}, {0.999, 255}, {1, 255}};
  for (const Case& c : cases) EXPECT_EQ(depthOf(c.c), c.depth) << c.c;
}

TEST(Sphere, AGlowingPointFadesBySevenEighthsAFrame) {
  // In silence every point stays at angle 0: all 2500 at the top of the sphere, (W, H - 2H/3),
  // depth 128. Point 0 is drawn first; the others have the same depth and do not cover it.
  Layers layers;
  layers.glow[0] = 255;
  const Settings settings = everythingShown();
  const FrameData silence{};
  std::vector<uint32_t> greens;
  for (int frame = 0; frame < 40; ++frame) {
    Screen screen(64, 48);
    const Canvas canvas = canvasOf(screen);
    drawSphere(layers, {canvas, silence, settings, 32, 24, 0});
    const uint32_t pixel = screen.at(32, 8);
    ASSERT_EQ(pixel & 0xFFFF00FFu, 0x80000080u) << "depth and blue 128, frame " << frame;
    greens.push_back(pixel >> 8 & 0xFF);
  }
  EXPECT_EQ(greens[0], 255u);
  EXPECT_EQ(greens[1], 223u);
  EXPECT_EQ(greens[2], 195u);
  EXPECT_EQ(greens[3], 170u);
  EXPECT_EQ(greens.back(), 0u);
  for (size_t i = 1; i < greens.size(); ++i) EXPECT_EQ(greens[i], 7 * greens[i - 1] / 8);
}

TEST(Sphere, LinesRunFromTheCentreToAPointAndMakeItGlow) {
  Layers layers;
  Settings settings = everythingShown();
  settings.sphereNumlines = 1;
  const FrameData silence{};
  Screen screen(64, 48);
  drawSphere(layers, {canvasOf(screen), silence, settings, 32, 24, 0});
  // Every point is at the top (32, 8), depth 128: the line runs up from the centre over 16
  // pixels, red and green fading out, blue rising toward the point's depth; the end is left out.
  EXPECT_EQ(screen.at(32, 24), 0x80FF3040u);
  EXPECT_EQ(screen.at(32, 16), static_cast<uint32_t>(128u << 24 | (255 - 8 * 255 / 16) << 16 | (48 - 8 * 48 / 16) << 8 | (64 + 8 * 64 / 16)));
  EXPECT_EQ(screen.at(32, 9), static_cast<uint32_t>(128u << 24 | (255 - 15 * 255 / 16) << 16 | (48 - 15 * 48 / 16) << 8 | (64 + 15 * 64 / 16)));
  EXPECT_EQ(screen.at(32, 8) & 0xFFFF00FFu, 0x80000080u);  // point 0, drawn first
  int glowing = 0;
  for (int32_t glow : layers.glow) glowing += glow > 0;
  EXPECT_EQ(glowing, 1);
}

TEST(Rings, PointsBehindTheSphereAreHiddenHalvedOrShownByItsOpacity) {
  // Green ring points at angle A = 0: z = 128 + 128 sin B. B near -pi/3 puts a point behind the
  // sphere (z about 18) half a radius above the centre, inside the outline; B near pi/3 in front.
  struct Case {
    Opacity opacity;
    bool behindShown, behindHalved;
  };
  const Case cases[] = {{Opaque, false, false}, {Translucent, true, true}, {Clear, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    Layers layers;
    for (int32_t n = GreenRingFirst; n < PointCount; ++n)
      layers.angleB[static_cast<size_t>(n)] = (n % 2 ? -1 : 1) * std::numbers::pi / 3;
    Settings settings = everythingShown();
    settings.sphereVisible = 0;  // the test holds without the sphere drawn
    settings.ringsRedVisible = 0;
    settings.sphereOpaque = c.opacity;
    Screen screen(120, 100);
    drawRings(layers, {canvasOf(screen), FrameData{}, settings, 60, 50, 0});
    int behind = 0, inFront = 0;
    for (uint32_t pixel : screen.visible()) {
      if (pixel == 0) continue;
      const uint32_t depth = pixel >> 24, green = pixel >> 8 & 0xFF;
      ASSERT_EQ(pixel & 0x00FF00FFu, 0u) << "green ring: green only";
      if (depth > 127) {
        ++inFront;
        EXPECT_EQ(green, depth);
      } else {
        ++behind;
        EXPECT_EQ(green, c.behindHalved ? depth / 2 : depth);
      }
    }
    EXPECT_GT(inFront, 0);
    EXPECT_EQ(behind > 0, c.behindShown);
  }
}

TEST(Dots, DriftUpAndLeftAndComeBackAtTheOppositeEdge) {
  Settings settings = everythingShown();
  settings.sphereOpaque = Clear;
  struct Case {
    const char* what;
    uint8_t level;  // every bin of both channels; push = level x 5 / 32
    int32_t x, y, expectedX, expectedY;
  };
  const Case cases[] = {
      {"silence: one pixel up and left", 0, 10, 7, 9, 6},
      {"silence at the top left corner", 0, 0, 0, 39, 29},
      {"pushed past the bottom right corner", 13, 39, 29, 0, 0},  // + 2 - 1
      {"pushed further", 255, 5, 5, 43 % 40, 43 % 30},            // + 39 - 1
  };
  for (const Case& c : cases) {
    Layers layers;
    layers.dotX.fill(c.x);
    layers.dotY.fill(c.y);
    FrameData audio{};
    std::memset(audio.spectrum, c.level, sizeof audio.spectrum);
    Screen screen(40, 30, 41);
    drawDots(layers, {canvasOf(screen), audio, settings, 20, 15, 0});
    EXPECT_EQ(layers.dotX[7], c.expectedX) << c.what;
    EXPECT_EQ(layers.dotY[7], c.expectedY) << c.what;
    EXPECT_EQ(screen.at(c.expectedX, c.expectedY) >> 24, 16u) << c.what;
    EXPECT_TRUE(screen.outsideUntouched());
  }
}

TEST(Pulse, SpectrumPerPixelsOfWidthAndNeverADivisionByZero) {
  Settings settings = everythingShown();
  settings.spherePulse = 1;
  FrameData audio{};
  std::memset(audio.spectrum, 100, sizeof audio.spectrum);  // bins 16..84 of both: 13800
  struct Case {
    int32_t width;
    int32_t expected;
  };
  const Case cases[] = {{640, 13800 / 32}, {1920, 13800 / 10}, {20480, 13800}, {20481, 13800}, {100000, 13800}};
  for (const Case& c : cases) EXPECT_EQ(pulse(settings, audio, c.width), c.expected) << c.width;

  settings.sphereVisible = 0;
  EXPECT_EQ(pulse(settings, audio, 640), 13800 / 32) << "still swells for an opaque, hidden sphere";
  settings.sphereOpaque = Clear;
  EXPECT_EQ(pulse(settings, audio, 640), 0);
  settings = everythingShown();
  EXPECT_EQ(pulse(settings, audio, 640), 0) << "sphere_pulse off";
}

}  // namespace
}  // namespace kestrin
