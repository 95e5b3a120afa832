// The cross-fade between plug-ins in processes of their own: the pictures shown before, during
// and after a fade, plug-ins that fail on the way, and many changes in a row.
#include "cross_fade.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps freed blocks aside for a while; it counts live ones here.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "child_processes.h"
#include "picture_mix.h"

namespace fs = std::filesystem;

namespace {

using runner::CrossFade;
using Clock = std::chrono::steady_clock;

constexpr uint32_t Red = 0x00E01008u, Blue = 0x002050F0u, FaultyColour = 0x00406080u;
constexpr int Width = 48, Height = 32;
constexpr int LimitMs = 20000;  // for anything to happen, on a machine with every core busy

std::string solid(const std::string& name) {
  return std::string(SOLID_PLUGIN_DIR) + "/" + name + "/" + name + ".svp";
}
std::string faulty(const std::string& name) { return std::string(FAULTY_PLUGIN_DIR) + "/" + name + ".svp"; }

uint32_t mixed(uint32_t from, uint32_t onto, int weight) {
  uint32_t to = 0;
  runner::mixPictures(&from, 1, &onto, 1, &to, 1, 1, 1, weight);
  return to;
}

// The last frame shown, in rows wider than the picture as a window's are. With takesShared it
// takes pictures in shared memory as an X11 window does (and notes their segment).
class WindowSink : public engine::PixelSink {
 public:
  static constexpr int Margin = 3;
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width + Margin) * height, 0xDEADBEEFu);
    *pitch = width + Margin;
    sharedSegment = -1;
    return pixels_.data();
  }
  void endFrame() override { ++frames; }
  bool showShared(const engine::SharedPicture& picture) override {
    if (!takesShared || picture.shmid < 0) return false;
    int pitch = 0;
    uint32_t* to = beginFrame(picture.width, picture.height, &pitch);
    for (int y = 0; y < picture.height; ++y)
      std::copy_n(picture.pixels + y * picture.pitch, picture.width, to + y * pitch);
    sharedSegment = picture.shmid;
    ++frames;
    return true;
  }
  bool takesShared = false;
  int sharedSegment = -1;  // of the last frame; -1 when it came as a copy
  // True when every pixel of the last frame is `colour`.
  bool shows(uint32_t colour) const {
    if (frames == 0 || width_ != Width || height_ != Height) return false;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (pixels_[y * (width_ + Margin) + x] != colour) return false;
    return true;
  }
  uint32_t first() const { return pixels_.empty() ? 0 : pixels_[0]; }
  int frames = 0;

 private:
  std::vector<uint32_t> pixels_;
  int width_ = 0, height_ = 0;
};

// A tick as an offline program makes it: every requested frame waited for.
bool tick(CrossFade& fade, WindowSink& sink, int64_t nowMs) {
  fade.requestFrames(0, nowMs);
  bool shown = false;
  const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
  while (fade.drawing() && Clock::now() < until) shown = fade.collectFrames(&sink, 50) || shown;
  return shown;
}

struct Lines {
  std::vector<std::string> lines;
  CrossFade::Report report() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  std::string all() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

// Processes whose parent is this one, zombies included.
int childProcesses() { return static_cast<int>(host_testing::childProcesses(getpid()).size()); }

bool waitForChildren(int wanted) {
  const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
  while (childProcesses() != wanted) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// System V segments attached in this process (the plug-ins' and the changes' pictures).
int sharedSegmentsAttached() {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) count += line.find(" /SYSV") != std::string::npos;
  return count;
}

int openDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

size_t heapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

class CrossFadeTest : public ::testing::Test {
 protected:
  CrossFadeTest() {
    saves_ = fs::temp_directory_path() / ("cross-fade-saves-" + std::to_string(getpid()));
    fs::remove(saves_);
    setenv("SOLID_PLUGIN_SAVES", saves_.c_str(), 1);
  }
  ~CrossFadeTest() override {
    unsetenv("SOLID_PLUGIN_SAVES");
    fs::remove(saves_);
  }
  std::string saved() const {
    std::ifstream file(saves_);
    return std::string((std::istreambuf_iterator<char>(file)), {});
  }
  bool waitForSaved(const std::string& text) const {
    const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
    while (saved().find(text) == std::string::npos) {
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Ticks from `nowMs` on, 33 ms apart, until the fade has begun; the pictures on the way are
  // the current plug-in's own. Returns the time of the fade's first tick. `segments` gets the
  // shared segment of each picture on the way.
  int64_t tickUntilFading(CrossFade& fade, WindowSink& sink, int64_t nowMs, uint32_t currentColour,
                          std::set<int>* segments = nullptr) {
    for (int ticks = 0; ticks < 50 && !fade.fading(); ++ticks, nowMs += 33) {
      tick(fade, sink, nowMs);
      if (!fade.fading()) {
        EXPECT_TRUE(sink.shows(currentColour)) << std::hex << sink.first();
      }
      if (segments) segments->insert(sink.sharedSegment);
    }
    EXPECT_TRUE(fade.fading());
    return nowMs - 33;
  }

  void showsTheCurrentPictureThenTheMixThenTheNextOne(runner::Placement placement, bool takesShared);

  fs::path saves_;
  WindowSink sink_;
  Lines lines_;
};

// In a process of its own each plug-in, or both in this one (what the benchmarks compare); to a
// window that takes pictures in shared memory (X11) and to one that takes only copies (Wayland).
TEST_F(CrossFadeTest, ShowsTheCurrentPictureThenTheMixThenTheNextOne) {
  for (const auto placement : {runner::Placement::OwnProcess, runner::Placement::ThisProcess})
    for (const bool takesShared : {true, false})
      showsTheCurrentPictureThenTheMixThenTheNextOne(placement, takesShared);
}

void CrossFadeTest::showsTheCurrentPictureThenTheMixThenTheNextOne(runner::Placement placement,
                                                                   bool takesShared) {
  SCOPED_TRACE(placement == runner::Placement::OwnProcess ? "own process" : "this process");
  SCOPED_TRACE(takesShared ? "shared pictures" : "copies only");
  fs::remove(saves_);
  sink_ = WindowSink();
  sink_.takesShared = takesShared;
  lines_.lines.clear();
  // Every picture of a change comes from one segment, so that a display server attaches and
  // first reads one new segment per change (each costs it milliseconds), and that while the
  // next one warms up, not in the fade's first tick, where two plug-ins draw at once.
  std::set<int> changeSegments;
  CrossFade fade(placement, Width, Height, lines_.report());
  std::string error;
  ASSERT_TRUE(fade.start(solid("SolidRed"), error)) << error;
  EXPECT_TRUE(tick(fade, sink_, 0));
  EXPECT_TRUE(sink_.shows(Red));

  ASSERT_TRUE(fade.change(solid("SolidBlue")));
  EXPECT_FALSE(fade.change(solid("SolidRed"))) << "one change at a time";
  ASSERT_TRUE(fade.waitForStart(LimitMs));
  ASSERT_TRUE(fade.next());
  const int64_t fadeStart = tickUntilFading(fade, sink_, 33, Red, &changeSegments);
  EXPECT_EQ(fade.weight(), 0);
  EXPECT_TRUE(sink_.shows(Red)) << "weight 0 is the old picture bit for bit";

  struct Step {
    int64_t atMs;
    int weight;
  };
  for (const Step step : {Step{500, 64}, Step{1000, 128}, Step{1999, 255}}) {
    EXPECT_TRUE(tick(fade, sink_, fadeStart + step.atMs));
    EXPECT_EQ(fade.weight(), step.weight) << step.atMs;
    EXPECT_TRUE(sink_.shows(mixed(Red, Blue, step.weight)))
        << step.atMs << " ms: " << std::hex << sink_.first();
    changeSegments.insert(sink_.sharedSegment);
  }
  ASSERT_EQ(changeSegments.size(), 1u);
  if (takesShared) {
    EXPECT_GE(*changeSegments.begin(), 0) << "the change's pictures come without a copy";
  } else {
    EXPECT_EQ(*changeSegments.begin(), -1);
  }
  EXPECT_EQ(saved().find("SolidRed"), std::string::npos) << "the old one runs until the end";

  EXPECT_TRUE(tick(fade, sink_, fadeStart + CrossFade::FadeMs));
  EXPECT_TRUE(sink_.shows(Blue)) << std::hex << sink_.first();
  EXPECT_FALSE(fade.changing());
  EXPECT_EQ(fade.next(), nullptr);
  ASSERT_TRUE(fade.current());
  EXPECT_EQ(fade.current()->name(), "SolidBlue");
  EXPECT_EQ(fade.currentFile(), solid("SolidBlue"));
  EXPECT_TRUE(waitForSaved("SolidRed")) << "the old one's settings are saved when it is freed";
  EXPECT_TRUE(waitForChildren(placement == runner::Placement::OwnProcess ? 1 : 0));
  EXPECT_TRUE(lines_.lines.empty()) << lines_.all();
}

// A display server maps a segment anew the first time it reads it, which costs a frame's time:
// from the second change on, the mix and the next plug-in's picture come in segments shown before.
TEST_F(CrossFadeTest, LaterChangesShowSegmentsShownBefore) {
  sink_.takesShared = true;
  CrossFade fade(runner::Placement::OwnProcess, Width, Height, lines_.report());
  std::string error;
  ASSERT_TRUE(fade.start(solid("SolidRed"), error)) << error;
  EXPECT_TRUE(tick(fade, sink_, 0));
  const int firstRed = sink_.sharedSegment;
  int64_t nowMs = 33;
  // A change to `file`, ticked through; the segments of its pictures and of the one after it.
  const auto changeTo = [&](const std::string& file, uint32_t colour) {
    std::set<int> during;
    EXPECT_TRUE(fade.change(file));
    EXPECT_TRUE(fade.waitForStart(LimitMs));
    for (int ticks = 0; ticks < 200 && fade.changing(); ++ticks, nowMs += 33) {
      tick(fade, sink_, nowMs);
      if (fade.changing()) during.insert(sink_.sharedSegment);
    }
    EXPECT_FALSE(fade.changing());
    EXPECT_TRUE(tick(fade, sink_, nowMs));
    EXPECT_TRUE(sink_.shows(colour)) << std::hex << sink_.first();
    EXPECT_EQ(during.size(), 1u);
    return std::make_pair(during.empty() ? -2 : *during.begin(), sink_.sharedSegment);
  };
  const auto [firstMix, blue] = changeTo(solid("SolidBlue"), Blue);
  const auto [secondMix, secondRed] = changeTo(solid("SolidRed"), Red);
  EXPECT_GE(firstMix, 0);
  EXPECT_EQ(secondMix, firstMix) << "the mix is kept for the next change";
  EXPECT_NE(blue, firstRed);
  EXPECT_EQ(secondRed, firstRed) << "the plug-in freed at the end of a change leaves its picture";
  EXPECT_TRUE(lines_.lines.empty()) << lines_.all();
}

TEST_F(CrossFadeTest, ANextPluginThatFailsToStartIsSkippedWithOneLine) {
  const std::string files[] = {faulty("CrashInQuery"), faulty("HangInQuery"), "/nonexistent/None.svp"};
  for (const std::string& file : files) {
    Lines lines;
    CrossFade fade(runner::Placement::OwnProcess, Width, Height, lines.report());
    std::string error;
    ASSERT_TRUE(fade.start(solid("SolidRed"), error)) << error;
    ASSERT_TRUE(fade.change(file));
    // The current one draws on while the other one is being started.
    for (int64_t nowMs = 0; fade.changing() && nowMs < 33 * 2000; nowMs += 33) {
      tick(fade, sink_, nowMs);
      EXPECT_TRUE(sink_.shows(Red)) << file;
    }
    fade.waitForStart(LimitMs);
    EXPECT_FALSE(fade.changing()) << file;
    ASSERT_EQ(lines.lines.size(), 1u) << lines.all();
    EXPECT_NE(lines.lines[0].find(file), std::string::npos) << lines.lines[0];
    EXPECT_NE(lines.lines[0].find("\"SolidRed\" stays"), std::string::npos) << lines.lines[0];
    ASSERT_TRUE(fade.current());
    EXPECT_EQ(fade.current()->name(), "SolidRed");
    EXPECT_EQ(fade.currentFile(), solid("SolidRed"));
    EXPECT_TRUE(tick(fade, sink_, 100000));
    EXPECT_TRUE(sink_.shows(Red));
  }
  EXPECT_TRUE(waitForChildren(0));
}

TEST_F(CrossFadeTest, ANextPluginThatCrashesDuringTheFadeIsSkipped) {
  CrossFade fade(runner::Placement::OwnProcess, Width, Height, lines_.report());
  std::string error;
  ASSERT_TRUE(fade.start(solid("SolidRed"), error)) << error;
  ASSERT_TRUE(fade.change(faulty("CrashInFrame10")));
  ASSERT_TRUE(fade.waitForStart(LimitMs));
  const int64_t fadeStart = tickUntilFading(fade, sink_, 0, Red);
  // The time stands at a quarter of the fade until the next one crashes in its 10th frame.
  int mixes = 0;
  for (int ticks = 0; ticks < 50 && fade.changing(); ++ticks) {
    tick(fade, sink_, fadeStart + 500);
    if (fade.changing()) mixes += sink_.shows(mixed(Red, FaultyColour, 64));
  }
  EXPECT_GE(mixes, 1) << "the two were mixed before the crash";
  EXPECT_FALSE(fade.changing());
  ASSERT_EQ(lines_.lines.size(), 1u) << lines_.all();
  EXPECT_NE(lines_.lines[0].find("\"Crash In Frame 10\" crashed"), std::string::npos) << lines_.lines[0];
  EXPECT_NE(lines_.lines[0].find("\"SolidRed\" stays"), std::string::npos) << lines_.lines[0];
  ASSERT_TRUE(fade.current());
  EXPECT_TRUE(fade.current()->running());
  EXPECT_TRUE(tick(fade, sink_, fadeStart + 600));
  EXPECT_TRUE(sink_.shows(Red)) << std::hex << sink_.first();
  EXPECT_TRUE(waitForChildren(1));

  // The shuffle goes on with the next change.
  ASSERT_TRUE(fade.change(solid("SolidBlue")));
  ASSERT_TRUE(fade.waitForStart(LimitMs));
  const int64_t secondStart = tickUntilFading(fade, sink_, fadeStart + 1000, Red);
  EXPECT_TRUE(tick(fade, sink_, secondStart + CrossFade::FadeMs));
  EXPECT_TRUE(sink_.shows(Blue));
}

TEST_F(CrossFadeTest, ACurrentPluginThatCrashesDuringTheFadeHandsOverAtOnce) {
  CrossFade fade(runner::Placement::OwnProcess, Width, Height, lines_.report());
  std::string error;
  ASSERT_TRUE(fade.start(faulty("CrashInFrame10"), error)) << error;
  EXPECT_TRUE(tick(fade, sink_, 0));
  ASSERT_TRUE(fade.change(solid("SolidBlue")));
  ASSERT_TRUE(fade.waitForStart(LimitMs));
  const int64_t fadeStart = tickUntilFading(fade, sink_, 33, FaultyColour);
  // Weight 0 as long as the time stands still: the crash is all that ends the fade.
  for (int ticks = 0; ticks < 50 && fade.changing(); ++ticks) tick(fade, sink_, fadeStart);
  EXPECT_FALSE(fade.changing());
  ASSERT_EQ(lines_.lines.size(), 1u) << lines_.all();
  EXPECT_NE(lines_.lines[0].find("\"Crash In Frame 10\" crashed"), std::string::npos) << lines_.lines[0];
  EXPECT_NE(lines_.lines[0].find("\"SolidBlue\" takes over"), std::string::npos) << lines_.lines[0];
  ASSERT_TRUE(fade.current());
  EXPECT_EQ(fade.current()->name(), "SolidBlue");
  EXPECT_TRUE(tick(fade, sink_, fadeStart));
  EXPECT_TRUE(sink_.shows(Blue)) << std::hex << sink_.first();
  EXPECT_TRUE(waitForChildren(1));
}

TEST_F(CrossFadeTest, ACurrentPluginDroppedOutsideAChangeLeavesNothingShown) {
  CrossFade fade(runner::Placement::OwnProcess, Width, Height, lines_.report());
  std::string error;
  ASSERT_TRUE(fade.start(faulty("CrashInFrame10"), error)) << error;
  for (int ticks = 0; ticks < 20 && fade.current(); ++ticks) tick(fade, sink_, ticks * 33);
  EXPECT_EQ(fade.current(), nullptr);
  EXPECT_EQ(fade.currentFile(), "");
  ASSERT_EQ(lines_.lines.size(), 1u) << lines_.all();
  EXPECT_NE(lines_.lines[0].find("crashed"), std::string::npos) << lines_.lines[0];
  EXPECT_EQ(sink_.frames, 9);
  // A change then shows the new one from its first picture, with nothing to fade from.
  ASSERT_TRUE(fade.change(solid("SolidBlue")));
  ASSERT_TRUE(fade.waitForStart(LimitMs));
  EXPECT_FALSE(fade.changing());
  EXPECT_TRUE(tick(fade, sink_, 1000));
  EXPECT_TRUE(sink_.shows(Blue));
}

// Live, the mix does not wait for a plug-in that is late with its frame: it takes that one's
// previous picture. Offline (the default) it waits for both, whatever the time.
TEST_F(CrossFadeTest, ALiveMixTakesTheLastPictureOfAPluginThatIsLate) {
  struct Case {
    int mixWaitMs;
    bool mixWhileLate;
  };
  for (const Case c : {Case{CrossFade::LiveMixWaitMs, true}, Case{-1, false}}) {
    CrossFade fade(runner::Placement::OwnProcess, Width, Height, lines_.report());
    fade.setMixWaitMs(c.mixWaitMs);
    std::string error;
    ASSERT_TRUE(fade.start(solid("SolidRed"), error)) << error;
    ASSERT_TRUE(fade.change(solid("SlowBlue")));  // 150 ms a frame
    ASSERT_TRUE(fade.waitForStart(LimitMs));
    const int64_t fadeStart = tickUntilFading(fade, sink_, 0, Red);
    int mixesWhileLate = 0, mixes = 0;
    for (int ticks = 1; ticks <= 5; ++ticks) {
      fade.requestFrames(0, fadeStart + 1000);
      const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
      bool shown = false;
      while (!shown && fade.drawing() && Clock::now() < until) shown = fade.collectFrames(&sink_, 5);
      ASSERT_TRUE(shown) << c.mixWaitMs;
      EXPECT_TRUE(sink_.shows(mixed(Red, Blue, 128))) << std::hex << sink_.first();
      ++mixes;
      mixesWhileLate += fade.next() && fade.next()->drawing();
      while (fade.drawing() && Clock::now() < until) fade.collectFrames(&sink_, 5);
    }
    if (c.mixWhileLate) {
      EXPECT_GE(mixesWhileLate, 1) << "of " << mixes;
    } else {
      EXPECT_EQ(mixesWhileLate, 0) << "of " << mixes;
    }
    EXPECT_TRUE(lines_.lines.empty()) << lines_.all();
  }
}

TEST_F(CrossFadeTest, EndingDuringTheFadeSavesBothAndLeavesNoProcess) {
  {
    CrossFade fade(runner::Placement::OwnProcess, Width, Height, lines_.report());
    std::string error;
    ASSERT_TRUE(fade.start(solid("SolidRed"), error)) << error;
    ASSERT_TRUE(fade.change(solid("SolidBlue")));
    ASSERT_TRUE(fade.waitForStart(LimitMs));
    const int64_t fadeStart = tickUntilFading(fade, sink_, 0, Red);
    tick(fade, sink_, fadeStart + 1000);
    EXPECT_EQ(childProcesses(), 2);
  }
  EXPECT_EQ(childProcesses(), 0);
  EXPECT_NE(saved().find("SolidRed"), std::string::npos) << saved();
  EXPECT_NE(saved().find("SolidBlue"), std::string::npos) << saved();
  EXPECT_TRUE(lines_.lines.empty()) << lines_.all();
}

// A plug-in chosen again right after it was let go (offline, changes can come milliseconds
// apart) reads the settings it saved, not those from before: its saving (400 ms here) comes first.
TEST_F(CrossFadeTest, APluginChosenAgainReadsTheSettingsItSavedWhenLetGo) {
  CrossFade fade(runner::Placement::OwnProcess, Width, Height, lines_.report());
  std::string error;
  ASSERT_TRUE(fade.start(solid("SlowSaveRed"), error)) << error;
  int64_t nowMs = 0;
  const auto changeTo = [&](const std::string& file) {
    ASSERT_TRUE(fade.change(file));
    ASSERT_TRUE(fade.waitForStart(LimitMs));
    for (int ticks = 0; ticks < 200 && fade.changing(); ++ticks, nowMs += 33) tick(fade, sink_, nowMs);
    ASSERT_FALSE(fade.changing());
  };
  tick(fade, sink_, nowMs);
  changeTo(solid("SolidBlue"));
  changeTo(solid("SlowSaveRed"));
  std::istringstream log(saved());
  std::string ofRed;
  for (std::string line; std::getline(log, line);)
    if (line.rfind("SlowSaveRed", 0) == 0) ofRed += line + "\n";
  EXPECT_EQ(ofRed, "SlowSaveRed loaded\nSlowSaveRed\nSlowSaveRed loaded\n");
  EXPECT_TRUE(lines_.lines.empty()) << lines_.all();
}

// 100 changes with a short period: no process, descriptor or memory left behind by any of them.
TEST_F(CrossFadeTest, AHundredChangesLeaveNothingBehind) {
  constexpr int LargeWidth = 320, LargeHeight = 240;  // a picture kept per change would show
  CrossFade fade(runner::Placement::OwnProcess, LargeWidth, LargeHeight, lines_.report());
  std::string error;
  ASSERT_TRUE(fade.start(solid("SolidRed"), error)) << error;
  engine::PixelSink* noWindow = nullptr;
  int64_t nowMs = 0;
  int descriptorsBefore = 0, segmentsBefore = 0;
  size_t heapBefore = 0;
  for (int change = 1; change <= 100; ++change) {
    ASSERT_TRUE(fade.change(solid(change % 2 ? "SolidBlue" : "SolidRed"))) << change;
    ASSERT_TRUE(fade.waitForStart(LimitMs)) << change;
    for (int ticks = 0; ticks < 100 && fade.changing(); ++ticks, nowMs += 250) {
      fade.requestFrames(0, nowMs);
      const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
      while (fade.drawing() && Clock::now() < until) fade.collectFrames(noWindow, 50);
    }
    ASSERT_FALSE(fade.changing()) << change;
    if (change == 10) {
      ASSERT_TRUE(waitForChildren(1));
      descriptorsBefore = openDescriptors();
      segmentsBefore = sharedSegmentsAttached();
      heapBefore = heapBytesInUse();
    }
  }
  ASSERT_TRUE(fade.current());
  EXPECT_EQ(fade.current()->name(), "SolidRed");
  EXPECT_TRUE(waitForChildren(1)) << childProcesses() << " child processes";
  // The freed ones have gone; one more tick collects the threads that freed them.
  fade.requestFrames(0, nowMs);
  EXPECT_EQ(openDescriptors(), descriptorsBefore);
  const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
  while (sharedSegmentsAttached() != segmentsBefore && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(sharedSegmentsAttached(), segmentsBefore) << "pictures in shared memory left behind";
  EXPECT_GE(segmentsBefore, 1) << "the current plug-in's picture";
  const size_t heapAfter = heapBytesInUse();
  EXPECT_LT(heapAfter, heapBefore + 2 * 1024 * 1024)
      << "heap grew from " << heapBefore << " to " << heapAfter << " bytes over 90 changes";
  EXPECT_TRUE(lines_.lines.empty()) << lines_.all();
}

}  // namespace
