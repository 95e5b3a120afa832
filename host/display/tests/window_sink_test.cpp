// The window sink on a private Xvfb display: what the plug-in draws straight into the window's
// surface is what the screen shows, frame after frame, and the after-effect fades the kept
// picture only after it was shown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/bass_sfx.h"
#include "window_sink.h"
#include "x_test_display.h"

// Kept until process exit by the system libraries that SDL loads (its D-Bus connection).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr int Width = 64, Height = 32;

uint32_t screenPixel(host_testing::XDisplayView& view, int x, int y) {
  int width = 0, height = 0;
  const std::vector<uint32_t> screen = view.grabScreen(width, height);
  return screen.at(static_cast<size_t>(y) * width + x);
}

TEST(WindowSink, FramesDrawnInTheWindowSurfaceReachTheScreenAndFadeAfterShowing) {
  host_testing::XvfbServer xvfb({"-screen", "0", "320x240x24"});
  ASSERT_TRUE(xvfb.running());
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("sink", 0, 0, Width, Height, SDL_WINDOW_BORDERLESS);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  host_testing::XDisplayView view(xvfb.display());
  ASSERT_TRUE(view.open());

  display::WindowSink sink(window);
  // Pixel (0,0) counts frames, pixel (1,0) is made white in the first frame; the plug-in lets
  // the engine fade its picture by a sixteenth per frame.
  const HSFX handle = BASS_SFX_PluginCreateW(RECORDING_EFFECTS_PLUGIN, &sink, Width, Height, 0);
  ASSERT_NE(handle, 0u) << engine::lastError();
  const uint32_t whiteShown[] = {0xFFFFFF, 0xEFEFEF, 0xE0E0E0};
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(BASS_SFX_PluginRender(handle, 0, nullptr));
    EXPECT_EQ(screenPixel(view, 1, 0), whiteShown[frame]) << "frame " << frame;
    // 1, faded to 0 after showing, counted up to 1 again.
    EXPECT_EQ(screenPixel(view, 0, 0), 1u) << "frame " << frame;
    EXPECT_EQ(screenPixel(view, 2, 0), 0u) << "frame " << frame;
  }
  EXPECT_EQ(sink.framesShown(), 3);

  // A new size gives the window new memory: the picture goes on from black, not from whatever
  // that memory held.
  SDL_SetWindowSize(window, Width * 2, Height * 2);
  SDL_PumpEvents();
  ASSERT_TRUE(BASS_SFX_PluginRender(handle, 0, nullptr));
  EXPECT_EQ(screenPixel(view, 0, 0), 1u);
  EXPECT_EQ(screenPixel(view, 1, 0), 0u);

  BASS_SFX_PluginFree(handle);
  SDL_DestroyWindow(window);
  // No SDL_Quit: it unloads the X libraries, and what they keep till exit would then be
  // reported as leaks of an unknown module.
}

}  // namespace
