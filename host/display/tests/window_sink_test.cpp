// The window sink on a private Xvfb display: what the plug-in draws straight into the window's
// surface is what the screen shows, frame after frame, and the after-effect fades the kept
// picture only after it was shown. A picture in System V shared memory is read by the X server
// itself; where it cannot be, the picture is copied as before.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/bass_sfx.h"
#include "plugin_process.h"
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

// The screen's top left width x height pixels (where the window is).
std::vector<uint32_t> screenCorner(host_testing::XDisplayView& view, int width, int height) {
  int screenWidth = 0, screenHeight = 0;
  const std::vector<uint32_t> screen = view.grabScreen(screenWidth, screenHeight);
  std::vector<uint32_t> corner;
  for (int y = 0; y < height; ++y)
    corner.insert(corner.end(), screen.begin() + static_cast<ptrdiff_t>(y) * screenWidth,
                  screen.begin() + static_cast<ptrdiff_t>(y) * screenWidth + width);
  return corner;
}

// A picture in a System V segment marked for removal at once, as a plug-in's process has it.
class Segment {
 public:
  Segment(int width, int height, int pitch) : width_(width), height_(height), pitch_(pitch) {
    shmid_ = shmget(IPC_PRIVATE, static_cast<size_t>(pitch) * height * 4, IPC_CREAT | 0600);
    if (shmid_ < 0) return;
    void* memory = shmat(shmid_, nullptr, 0);
    shmctl(shmid_, IPC_RMID, nullptr);
    if (memory != reinterpret_cast<void*>(-1)) pixels_ = static_cast<uint32_t*>(memory);
  }
  ~Segment() {
    if (pixels_) shmdt(pixels_);
  }
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  bool ready() const { return pixels_ != nullptr; }
  engine::SharedPicture picture() const { return {shmid_, pixels_, width_, height_, pitch_}; }
  // Paints a picture that differs from pixel to pixel and with `seed`, magenta past the width of
  // each row (never to be seen); returns the picture the window should show.
  std::vector<uint32_t> paint(uint32_t seed) {
    std::vector<uint32_t> shown;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < pitch_; ++x) {
        const uint32_t pixel = x < width_ ? ((x * 7 + seed) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 |
                                                ((seed * 31) & 0xFF)
                                          : 0xFF00FFu;
        pixels_[static_cast<size_t>(y) * pitch_ + x] = pixel;
        if (x < width_) shown.push_back(pixel);
      }
    return shown;
  }

 private:
  int width_, height_, pitch_;
  int shmid_ = -1;
  uint32_t* pixels_ = nullptr;
};

// A borderless Width x Height window at the top left corner of a private Xvfb screen, which has
// MIT-SHM unless told otherwise.
class XvfbWindow {
 public:
  explicit XvfbWindow(bool mitShm = true) : xvfb_(screenArguments(mitShm)) {
    if (!xvfb_.running()) return;
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("sink", 0, 0, Width, Height, SDL_WINDOW_BORDERLESS);
    view = std::make_unique<host_testing::XDisplayView>(xvfb_.display());
  }
  ~XvfbWindow() {
    // No SDL_Quit: it unloads the X libraries, and what they keep till exit would then be
    // reported as leaks of an unknown module.
    if (window) SDL_DestroyWindow(window);
  }
  bool ready() const { return window && view && view->open(); }

 private:
  static std::vector<std::string> screenArguments(bool mitShm) {
    std::vector<std::string> arguments = {"-screen", "0", "320x240x24"};
    if (!mitShm) arguments.insert(arguments.end(), {"-extension", "MIT-SHM"});
    return arguments;
  }

  host_testing::XvfbServer xvfb_;  // made first, gone last

 public:
  SDL_Window* window = nullptr;
  std::unique_ptr<host_testing::XDisplayView> view;
};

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

TEST(WindowSink, ShowsPicturesStraightFromSharedMemoryUntilTheXServerRefusesOne) {
  XvfbWindow x;
  ASSERT_TRUE(x.ready()) << SDL_GetError();
  display::WindowSink sink(x.window);
  Segment first(Width, Height, Width), second(Width, Height, Width + 5);
  ASSERT_TRUE(first.ready() && second.ready());

  std::vector<uint32_t> shown = first.paint(1);
  ASSERT_TRUE(sink.showShared(first.picture()));
  EXPECT_EQ(screenCorner(*x.view, Width, Height), shown);
  shown = first.paint(2);
  ASSERT_TRUE(sink.showShared(first.picture()));
  EXPECT_EQ(screenCorner(*x.view, Width, Height), shown) << "each frame is read anew";
  shown = second.paint(3);
  ASSERT_TRUE(sink.showShared(second.picture()));
  EXPECT_EQ(screenCorner(*x.view, Width, Height), shown) << "another segment, rows of its pitch";
  // The last few segments stay attached; going back to one, or to one let go, shows its own rows.
  Segment third(Width, Height, Width + 2), fourth(Width, Height, Width + 7);
  ASSERT_TRUE(third.ready() && fourth.ready());
  int painted = 10;
  for (Segment* segment : {&first, &second, &third, &fourth, &first, &second}) {
    shown = segment->paint(++painted);
    ASSERT_TRUE(sink.showShared(segment->picture())) << painted;
    EXPECT_EQ(screenCorner(*x.view, Width, Height), shown) << painted;
  }

  // Pictures the window does not take this way; the caller copies them, and the next picture
  // that fits is shown from shared memory again.
  Segment narrow(Width - 1, Height, Width - 1);
  ASSERT_TRUE(narrow.ready());
  narrow.paint(4);
  engine::SharedPicture noSegment = second.picture();
  noSegment.shmid = -1;
  struct Refused {
    const char* what;
    engine::SharedPicture picture;
  };
  for (const Refused& refused : {Refused{"narrower than the window", narrow.picture()},
                                 Refused{"in no segment", noSegment}}) {
    EXPECT_FALSE(sink.showShared(refused.picture)) << refused.what;
    EXPECT_EQ(screenCorner(*x.view, Width, Height), shown) << refused.what;
    shown = second.paint(5);
    EXPECT_TRUE(sink.showShared(second.picture())) << "after one " << refused.what;
    EXPECT_EQ(screenCorner(*x.view, Width, Height), shown) << "after one " << refused.what;
  }
  EXPECT_EQ(sink.framesShown(), 11);

  // A segment the X server cannot attach (gone already): its error does not end the program,
  // and from then on every picture is copied.
  const int gone = shmget(IPC_PRIVATE, static_cast<size_t>(Width) * Height * 4, IPC_CREAT | 0600);
  ASSERT_GE(gone, 0);
  shmctl(gone, IPC_RMID, nullptr);
  engine::SharedPicture goneSegment = first.picture();
  goneSegment.shmid = gone;
  EXPECT_FALSE(sink.showShared(goneSegment));
  second.paint(6);
  EXPECT_FALSE(sink.showShared(second.picture())) << "refused for good";
  int pitch = 0;
  uint32_t* surface = sink.beginFrame(Width, Height, &pitch);
  ASSERT_NE(surface, nullptr);
  Segment copied(Width, Height, Width);
  ASSERT_TRUE(copied.ready());
  shown = copied.paint(7);
  for (int y = 0; y < Height; ++y)
    std::copy_n(shown.begin() + y * Width, Width, surface + static_cast<size_t>(y) * pitch);
  sink.endFrame();
  EXPECT_EQ(screenCorner(*x.view, Width, Height), shown);
  EXPECT_EQ(sink.framesShown(), 12);
}

// A plug-in in its own process, whose picture the engine fades between frames, as the saver
// shows it: read by the X server where it has MIT-SHM (nothing copied into the window's own
// memory), copied into the window's memory where it has not; the same pictures either way.
class WindowSinkWithPluginProcess : public testing::TestWithParam<bool> {};

TEST_P(WindowSinkWithPluginProcess, ShowsThePluginsPictureAsItFades) {
  const bool mitShm = GetParam();
  host_testing::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  XvfbWindow x(mitShm);
  ASSERT_TRUE(x.ready()) << SDL_GetError();
  display::WindowSink sink(x.window);
  std::string error;
  auto plugin = isolation::PluginProcess::start(RECORDING_EFFECTS_PLUGIN, Width, Height, error);
  ASSERT_TRUE(plugin) << error;
  // Pixel (0,0) counts frames, pixel (1,0) is made white in the first frame.
  const uint32_t whiteShown[] = {0xFFFFFF, 0xEFEFEF, 0xE0E0E0};
  constexpr uint32_t Mark = 0x123456;
  for (int frame = 0; frame < 3; ++frame) {
    plugin->requestFrame(0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!plugin->collectFrame(&sink, 100) && plugin->running() &&
           std::chrono::steady_clock::now() < until) {
    }
    ASSERT_TRUE(plugin->running()) << plugin->dropReason();
    EXPECT_EQ(screenPixel(*x.view, 1, 0), whiteShown[frame]) << "frame " << frame;
    EXPECT_EQ(screenPixel(*x.view, 0, 0), 1u) << "frame " << frame;
    EXPECT_EQ(screenPixel(*x.view, 2, 0), 0u) << "frame " << frame;
    // Made here after the first frame, the surface comes with a new X window (SDL's accelerated
    // surface, which the programs turn off): the sink follows the window SDL has. Marked after
    // each frame, to see whether the next one was copied there.
    SDL_Surface* surface = SDL_GetWindowSurface(x.window);
    ASSERT_NE(surface, nullptr);
    if (frame > 0) {
      EXPECT_EQ(static_cast<const uint32_t*>(surface->pixels)[1] & 0xFFFFFF,
                mitShm ? Mark : whiteShown[frame])
          << "frame " << frame;
    }
    SDL_FillRect(surface, nullptr, Mark);
  }
  EXPECT_EQ(sink.framesShown(), 3);
  plugin.reset();
  unsetenv("XDG_CONFIG_HOME");
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowSinkWithPluginProcess, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithMitShm" : "WithoutMitShm";
                         });

}  // namespace
