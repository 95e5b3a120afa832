// The live windows' loop with a scripted plug-in and a window that records what it is handed:
// the faults a plug-in may show while drawing, and how the loop waits for a frame that never
// comes. Real SDL events and the real clock; no display is needed.
#include "frame_pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// What the loop did, in order: 'E' an event handed to the window, 'T' a tick, 'C' a wait for the
// frame (with its waitMs).
struct Step {
  char kind;
  int waitMs = -1;
};

enum class Fault { None, DropOnRequest, DropOnCollect, NoMemoryOnRequest, NoMemoryOnCollect };

// Draws each frame at once, except that its FaultFrame'th frame meets `fault`; or, with
// neverDraws, never finishes a frame and sends an event every few waits (input arriving while
// the window waits for the picture).
class ScriptedPlugin final : public runner::PluginRunner {
 public:
  static constexpr int FaultFrame = 2;
  static constexpr int EventEveryWaits = 3;

  ScriptedPlugin(std::vector<Step>& log, Fault fault, bool neverDraws)
      : log_(log), fault_(fault), neverDraws_(neverDraws) {}

  const std::string& name() const override { return name_; }
  int width() const override { return 1; }
  int height() const override { return 1; }
  bool running() const override { return running_; }
  const std::string& dropReason() const override { return dropReason_; }
  bool drawing() const override { return drawing_; }
  void requestFrame(uint32_t) override {
    if (!running_ || drawing_) return;
    ++frame_;
    if (frame_ == FaultFrame && fault_ == Fault::NoMemoryOnRequest) throw std::bad_alloc();
    if (frame_ == FaultFrame && fault_ == Fault::DropOnRequest) return drop();
    drawing_ = true;
  }
  bool collectFrame(engine::PixelSink*, int waitMs) override {
    log_.push_back({'C', waitMs});
    if (!running_ || !drawing_) return false;
    if (neverDraws_) {
      if (++waits_ % EventEveryWaits == 0) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
      }
      SDL_Delay(static_cast<Uint32>(waitMs));
      return false;
    }
    drawing_ = false;
    if (frame_ == FaultFrame && fault_ == Fault::NoMemoryOnCollect) throw std::bad_alloc();
    if (frame_ == FaultFrame && fault_ == Fault::DropOnCollect) {
      drop();
      return false;
    }
    return true;
  }
  double lastPluginMs() const override { return 0; }
  double lastShowMs() const override { return 0; }

 private:
  void drop() {
    running_ = false;
    drawing_ = false;
    dropReason_ = "crashed";
  }

  std::vector<Step>& log_;
  Fault fault_;
  bool neverDraws_;
  std::string name_ = "Scripted";
  std::string dropReason_;
  bool running_ = true, drawing_ = false;
  int frame_ = 0, waits_ = 0;
};

// Asks for a frame at each tick, as the saver and the viewer do, from a cross-fade that holds the
// scripted plug-in; goes on without one once it is dropped. Ends after `ticksWanted` ticks or
// `eventsWanted` events.
class RecordingWindow final : public runner::FadeWindow {
 public:
  RecordingWindow(Fault fault, bool neverDraws, int ticksWanted, int eventsWanted)
      : fade_(runner::Placement::ThisProcess, 1, 1,
              [this](const std::string& line) { lines.push_back(line); }),
        schedule_(static_cast<int64_t>(SDL_GetTicks64()), 33),
        ticksWanted_(ticksWanted),
        eventsWanted_(eventsWanted) {
    fade_.adopt(std::make_unique<ScriptedPlugin>(log, fault, neverDraws), "scripted.svp");
  }

  bool finished() const override { return ticks >= ticksWanted_ || events >= eventsWanted_; }
  void handleEvent(const SDL_Event&) override {
    ++events;
    log.push_back({'E'});
  }
  display::TickSchedule* tickSchedule() override { return &schedule_; }
  void tick(int64_t nowMs) override {
    ++ticks;
    log.push_back({'T'});
    runner::requestFrames(fade_, 0, nowMs);
  }
  runner::CrossFade* fade() override { return &fade_; }
  engine::PixelSink* frameSink() override { return nullptr; }
  void frameShown(const runner::PluginRunner&) override { ++shown; }
  void currentDropped() override { ++drops; }

  std::vector<Step> log;
  int ticks = 0, events = 0, shown = 0, drops = 0;
  std::vector<std::string> lines;  // the fade's

 private:
  runner::CrossFade fade_;
  display::TickSchedule schedule_;
  int ticksWanted_, eventsWanted_;
};

class FramePump : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
};

TEST_F(FramePump, AFaultWhileDrawingCostsItsFrameOrThePluginAndTheLoopGoesOn) {
  constexpr int Ticks = 6;
  struct Case {
    const char* name;
    Fault fault;
    int framesShown;
    int drops;
  };
  const Case cases[] = {
      {"none", Fault::None, Ticks, 0},
      {"no memory for the frame's data", Fault::NoMemoryOnRequest, Ticks - 1, 0},
      {"no memory to show the frame", Fault::NoMemoryOnCollect, Ticks - 1, 0},
      // Found by the tick: no frame is being drawn, so only the tick's step can see it.
      {"dropped when asked for a frame", Fault::DropOnRequest, ScriptedPlugin::FaultFrame - 1, 1},
      {"dropped while drawing", Fault::DropOnCollect, ScriptedPlugin::FaultFrame - 1, 1},
  };
  for (const Case& c : cases) {
    RecordingWindow window(c.fault, false, Ticks, 1000);
    runner::runFramePump(window);
    EXPECT_EQ(window.ticks, Ticks) << c.name;
    EXPECT_EQ(window.shown, c.framesShown) << c.name;
    EXPECT_EQ(window.drops, c.drops) << c.name;
    ASSERT_EQ(window.lines.size(), static_cast<size_t>(c.drops)) << c.name;
    if (c.drops) {
      EXPECT_EQ(window.lines[0], "plug-in \"Scripted\" crashed") << c.name;
      EXPECT_EQ(window.fade()->current(), nullptr) << c.name;
    }
  }
}

TEST_F(FramePump, WhileAFrameNeverComesEventsAreTakenBetweenShortWaits) {
  constexpr int Events = 5;
  RecordingWindow window(Fault::None, true, 1'000'000, Events);
  runner::runFramePump(window);
  ASSERT_EQ(window.events, Events);
  EXPECT_EQ(window.shown, 0);
  // Each wait is at most LongestIdleMs; right after events there is no wait at all (more may be
  // waiting), otherwise at least 1 ms (the loop does not spin).
  bool eventSinceLastWait = false;
  int waits = 0;
  for (size_t i = 0; i < window.log.size(); ++i) {
    const Step& step = window.log[i];
    if (step.kind == 'E') eventSinceLastWait = true;
    if (step.kind != 'C') continue;
    ++waits;
    if (eventSinceLastWait) {
      EXPECT_EQ(step.waitMs, 0) << "wait " << waits << ", just after an event";
    } else {
      EXPECT_GE(step.waitMs, 1) << "wait " << waits;
      EXPECT_LE(step.waitMs, runner::LongestIdleMs) << "wait " << waits;
    }
    eventSinceLastWait = false;
  }
  // Every event the plug-in's waits let in was taken before the next wait.
  EXPECT_EQ(waits, Events * ScriptedPlugin::EventEveryWaits);
}

}  // namespace
