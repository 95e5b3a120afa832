// The window sink as a Wayland client of a private headless sway: every frame reaches the
// output, the buffers the compositor is done with come back for the next frames, and a frame of
// another size than the last gets buffers of its own.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "sway_test_display.h"
#include "wayland_buffers.h"
#include "window_sink.h"

// Whole stacks, so that what SDL's Wayland driver keeps till exit is recognised as SDL's: the
// system libraries it runs through are built without frame pointers.
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}

namespace {

using namespace std::chrono_literals;
using host_testing::OutputPicture;

constexpr int OutputWidth = 320, OutputHeight = 240;

// How many pixels of the output have this colour.
long countOf(const OutputPicture& picture, uint32_t colour) {
  return std::count(picture.pixels.begin(), picture.pixels.end(), colour);
}

class WaylandSink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sway_ = new host_testing::SwayServer(OutputWidth, OutputHeight); }
  static void TearDownTestSuite() { delete sway_; }

  // Waits (generously: a loaded machine) until the output holds `count` pixels of `colour`,
  // pumping SDL's events meanwhile as the programs' loops do.
  bool waitForColour(uint32_t colour, long count) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    do {
      SDL_PumpEvents();
      if (countOf(sway_->grab("HEADLESS-1"), colour) == count) return true;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  // One frame of a single colour; false when the sink had no memory for it.
  static bool drawFrame(display::WindowSink& sink, int width, int height, uint32_t colour) {
    int pitch = 0;
    uint32_t* pixels = sink.beginFrame(width, height, &pitch);
    if (!pixels) return false;
    EXPECT_GE(pitch, width);
    for (int y = 0; y < height; ++y) std::fill_n(pixels + static_cast<size_t>(y) * pitch, width, colour);
    sink.endFrame();
    return true;
  }

  static inline host_testing::SwayServer* sway_ = nullptr;
};

TEST_F(WaylandSink, FramesReachTheOutputAndTheirBuffersComeBack) {
  ASSERT_TRUE(sway_->running()) << sway_->failure();
  setenv("WAYLAND_DISPLAY", sway_->environment().at("WAYLAND_DISPLAY").c_str(), 1);
  unsetenv("DISPLAY");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  display::preferWayland();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ASSERT_TRUE(display::onWayland()) << SDL_GetCurrentVideoDriver();
  SDL_Window* window = SDL_CreateWindow("sink", 0, 0, OutputWidth, OutputHeight,
                                        SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_ShowCursor(SDL_DISABLE);  // sway draws the pointer into the output, and it rests on it
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  ASSERT_EQ(width, OutputWidth);
  ASSERT_EQ(height, OutputHeight);
  const long all = long{OutputWidth} * OutputHeight;
  {
    display::WindowSink sink(window);
    EXPECT_EQ(sink.keptFrame(width, height).pixels, nullptr)
        << "the buffers take turns: none keeps the last picture";
    // A picture in shared memory is copied into the buffers, not handed to the compositor.
    const int shmid = shmget(IPC_PRIVATE, static_cast<size_t>(all) * 4, IPC_CREAT | 0600);
    ASSERT_GE(shmid, 0);
    void* picture = shmat(shmid, nullptr, SHM_RDONLY);
    shmctl(shmid, IPC_RMID, nullptr);
    ASSERT_NE(picture, reinterpret_cast<void*>(-1));
    const auto* pixels = static_cast<const uint32_t*>(picture);
    EXPECT_FALSE(sink.showShared({shmid, pixels, width, height, width}));
    shmdt(picture);
    // Far more frames than buffers: each one shown means the earlier buffers were released.
    for (uint32_t frame = 1; frame <= 12; ++frame) {
      const uint32_t colour = 0x101010u * frame;
      ASSERT_TRUE(drawFrame(sink, width, height, colour)) << "frame " << frame << " found no buffer";
      ASSERT_TRUE(waitForColour(colour, all)) << "frame " << frame << " never reached the output";
    }
    // Another size, and back: each gets buffers of its own size.
    ASSERT_TRUE(drawFrame(sink, 1, 1, 0xFF0000));
    EXPECT_TRUE(waitForColour(0xFF0000, 1)) << "a 1 x 1 frame";
    ASSERT_TRUE(drawFrame(sink, width, height, 0x00FF00));
    EXPECT_TRUE(waitForColour(0x00FF00, all));
    sink.fillBlack();
    EXPECT_TRUE(waitForColour(0, all)) << "painted black";
    EXPECT_EQ(sink.framesShown(), 14);
  }
  SDL_DestroyWindow(window);
  // No SDL_Quit: it unloads the libraries SDL loaded, and what they keep till exit would then
  // be reported as leaks of an unknown module.
}

}  // namespace
