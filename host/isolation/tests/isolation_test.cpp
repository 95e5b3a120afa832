// Plug-ins in processes of their own: opening files that crash, abort or hang, and rendering
// with plug-ins that fail in their 10th frame, against the plug-ins built for that.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio_source.h"
#include "engine/clip_source.h"
#include "engine/song_title_query.h"
#include "platform/clocks.h"
#include "plugin_probe.h"
#include "plugin_process.h"
#include "shared_picture_memory.h"

namespace fs = std::filesystem;

namespace {

using isolation::PluginProbe;
using isolation::PluginProcess;
using Clock = std::chrono::steady_clock;

std::string faulty(const std::string& name) { return std::string(FAULTY_PLUGIN_DIR) + "/" + name + ".svp"; }

int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Keeps the last frame shown.
class PictureSink : public engine::PixelSink {
 public:
  // Refills the buffer with zeros on each call, so nothing of an earlier frame survives here. The
  // returned pointer holds until the next beginFrame, and the pitch is counted in pixels, not
  // bytes.
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    pixels.assign(static_cast<size_t>(width) * height, 0);
    *pitch = width;
    return pixels.data();
  }
  void endFrame() override { ++frames; }
  std::vector<uint32_t> pixels;
  int frames = 0;
};

// Reads each picture from its System V segment as a display server does: it attaches the segment
// by its id, read-only, and copies the picture from there. Never asks for a copy.
class SegmentReader : public engine::PixelSink {
 public:
  uint32_t* beginFrame(int, int, int*) override {
    ++copiesAskedFor;
    return nullptr;
  }
  void endFrame() override {}
  bool showShared(const engine::SharedPicture& picture) override {
    shmid = picture.shmid;
    const void* memory = shmat(picture.shmid, nullptr, SHM_RDONLY);
    if (memory == reinterpret_cast<void*>(-1)) return false;
    shmid_ds state{};
    markedForRemoval = shmctl(picture.shmid, IPC_STAT, &state) == 0 && (state.shm_perm.mode & SHM_DEST);
    const auto* words = static_cast<const uint32_t*>(memory);
    pixels.clear();
    for (int y = 0; y < picture.height; ++y)
      pixels.insert(pixels.end(), words + static_cast<size_t>(y) * picture.pitch,
                    words + static_cast<size_t>(y) * picture.pitch + picture.width);
    shmdt(memory);
    ++frames;
    return true;
  }
  std::vector<uint32_t> pixels;
  int frames = 0, copiesAskedFor = 0, shmid = -1;
  bool markedForRemoval = false;
};

TEST(PluginProbeTest, EachFileIsJudgedAloneAndTheCallerSurvives) {
  const fs::path folder = fs::temp_directory_path() / ("kelvara-probe-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "Text.svp") << "not a library";
  struct Case {
    std::string file;
    PluginProbe::Outcome outcome;
    const char* nameOrProblem;  // part of the name (usable) or of the problem
  };
  const Case cases[] = {
      {GRAMBEL_PATH, PluginProbe::Outcome::Usable, "Grambel"},
      {faulty("CrashInFrame10"), PluginProbe::Outcome::Usable, "Crash In Frame 10"},
      {faulty("CrashInQuery"), PluginProbe::Outcome::Crashed, "signal"},
      {faulty("AbortInQuery"), PluginProbe::Outcome::Crashed, "signal 6"},
      {faulty("HangInQuery"), PluginProbe::Outcome::TimedOut, "500 ms"},
      {(folder / "Text.svp").string(), PluginProbe::Outcome::Refused, "cannot load"},
      {(folder / "Missing.svp").string(), PluginProbe::Outcome::Refused, "cannot load"},
  };
  for (const Case& c : cases) {
    const auto started = Clock::now();
    // A sanitizer's report on a crash takes a while: only the hang gets a short limit.
    const bool hangs = c.outcome == PluginProbe::Outcome::TimedOut;
    const PluginProbe probe = isolation::probePlugin(c.file, hangs ? 500 : isolation::ProbeLimitMs);
    EXPECT_EQ(probe.outcome, c.outcome) << c.file << ": " << probe.problem;
    const std::string& text = c.outcome == PluginProbe::Outcome::Usable ? probe.name : probe.problem;
    EXPECT_NE(text.find(c.nameOrProblem), std::string::npos) << c.file << ": " << text;
    // Bounded also on a busy machine, where waiting for a processor does not count.
    EXPECT_LT(msSince(started), isolation::ProbeLimitMs * isolation::BusyMachineFactor + 2000)
        << c.file;
    if (c.outcome == PluginProbe::Outcome::Usable) {
      EXPECT_EQ(probe.kind, 0) << c.file;
    }
  }
  fs::remove_all(folder);
}

// A busy machine makes a good file slow, not hung: time the loading process spends runnable but
// waiting for a processor does not count against the limit. The probe's process is moved, as it
// starts, to one processor at the lowest priority, beside busy processes on that processor at
// the highest priority allowed, which keeps it waiting for twice the limit; the caller runs as
// usual.
std::atomic<int> processorForForkedChildren{-1};

void moveForkedChild() {
  const int processor = processorForForkedChildren.load();
  if (processor < 0) return;
  setpriority(PRIO_PROCESS, 0, 19);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  sched_setaffinity(0, sizeof one, &one);
}

TEST(PluginProbeTest, TimeSpentWaitingForAProcessorDoesNotCount) {
  constexpr int LimitMs = 1000;
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int processor = 0;
  while (!CPU_ISSET(processor, &allowed)) ++processor;

  const auto until = Clock::now() + std::chrono::milliseconds(2 * LimitMs);
  std::vector<pid_t> busy;
  int started[2];
  ASSERT_EQ(pipe(started), 0);
  for (int i = 0; i < 4; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      setpriority(PRIO_PROCESS, 0, -20);  // as high as this user may: 0 is enough beside 19
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(processor, &one);
      sched_setaffinity(0, sizeof one, &one);
      const char running = 1;
      (void)!write(started[1], &running, 1);
      while (Clock::now() < until) {
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    busy.push_back(pid);
  }
  for (size_t i = 0; i < busy.size(); ++i) {
    char running = 0;
    ASSERT_EQ(read(started[0], &running, 1), 1);
  }
  close(started[0]);
  close(started[1]);
  static const bool registered = pthread_atfork(nullptr, nullptr, moveForkedChild) == 0;
  ASSERT_TRUE(registered);
  processorForForkedChildren = processor;
  const auto probed = Clock::now();
  const PluginProbe probe = isolation::probePlugin(faulty("CrashInFrame10"), LimitMs);
  const int64_t tookMs = msSince(probed);
  processorForForkedChildren = -1;
  for (const pid_t pid : busy) waitpid(pid, nullptr, 0);
  EXPECT_EQ(probe.outcome, PluginProbe::Outcome::Usable)
      << probe.problem << " after " << tookMs << " ms";
  EXPECT_EQ(probe.name, "Crash In Frame 10");
}

// Requests frames until the plug-in is dropped or `frames` were shown; every wait of the host is
// bounded by the wait it asked for.
int drawFrames(PluginProcess& plugin, PictureSink& sink, int frames, int64_t& longestCallMs) {
  // Reset per call, so a caller reusing the variable sees the longest wait of its latest call
  // only.
  longestCallMs = 0;
  int shown = 0;
  // Ends the loop after 30 s should the plug-in neither draw nor be dropped; the caller's count
  // then fails instead of the test hanging.
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (plugin.running() && shown < frames && Clock::now() < until) {
    // Asked for in every round, because a request does nothing while a frame is being drawn. A
    // frame of 50 ms takes about three rounds of 20 ms and still counts once.
    plugin.requestFrame(0);
    const auto started = Clock::now();
    // False means either not drawn yet or just dropped; the loop condition tells the two apart
    // through running().
    if (plugin.collectFrame(&sink, 20)) ++shown;
    longestCallMs = std::max(longestCallMs, msSince(started));
  }
  return shown;
}

TEST(PluginProcessTest, APluginThatFailsInItsTenthFrameIsDroppedAndTheHostGoesOn) {
  struct Case {
    const char* plugin;
    const char* reason;
    int64_t atLeastMs, atMostMs;  // from the 10th request to the drop
  };
  const Case cases[] = {
      {"CrashInFrame10", "signal", 0, 5000},
      {"HangInFrame10", "more than 2 s", PluginProcess::FrameLimitMs, PluginProcess::FrameLimitMs + 3000},
  };
  for (const Case& c : cases) {
    std::string error;
    auto plugin = PluginProcess::start(faulty(c.plugin), 32, 16, error);
    ASSERT_TRUE(plugin) << error;
    PictureSink sink;
    int64_t longestCallMs = 0;
    EXPECT_EQ(drawFrames(*plugin, sink, 9, longestCallMs), 9) << c.plugin;
    ASSERT_EQ(sink.pixels.size(), 32u * 16u);
    EXPECT_EQ(sink.pixels[0], 0x00406080u) << "the plug-in's picture is shown";

    const auto tenth = Clock::now();
    EXPECT_EQ(drawFrames(*plugin, sink, 1, longestCallMs), 0) << c.plugin;
    EXPECT_FALSE(plugin->running()) << c.plugin;
    EXPECT_NE(plugin->dropReason().find(c.reason), std::string::npos) << plugin->dropReason();
    // The limit is counted on a clock of whole milliseconds: up to 1 ms early on this one.
    EXPECT_GE(msSince(tenth), c.atLeastMs - 1) << c.plugin;
    EXPECT_LE(msSince(tenth), c.atMostMs) << c.plugin;
    EXPECT_LE(longestCallMs, 20 + 200) << "the host waited longer than it asked to";
    EXPECT_EQ(sink.frames, 9);
    plugin->requestFrame(0);  // after a drop: nothing happens
    EXPECT_FALSE(plugin->collectFrame(&sink, 5));
  }
}

// While a frame hangs, ending the plug-in kills it at once instead of waiting for it.
TEST(PluginProcessTest, EndingWhileAFrameHangsIsQuick) {
  std::string error;
  auto plugin = PluginProcess::start(faulty("HangInFrame10"), 8, 8, error);
  ASSERT_TRUE(plugin) << error;
  PictureSink sink;
  // Nine frames are collected in full. In the tenth round frame < 10 is false at once, so that
  // frame is requested but not waited for and is still being drawn below.
  for (int frame = 1; frame <= 10; ++frame) {
    plugin->requestFrame(0);
    while (frame < 10 && !plugin->collectFrame(&sink, 100) && plugin->running()) {
    }
  }
  EXPECT_TRUE(plugin->drawing());
  const auto ending = Clock::now();
  plugin.reset();
  EXPECT_LT(msSince(ending), 200 + PluginProcess::FinishFrameLimitMs);
}

// The plug-in sees the host's frame data, settings file and song, and saves and de-initialises
// when it is ended in order.
TEST(PluginProcessTest, RunsThePluginLifecycleAcrossTheProcessBoundary) {
  const fs::path folder = fs::temp_directory_path() / ("kelvara-lifecycle-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string log = (folder / "calls.log").string();
  // Environment, song and clock are set before start, since the plug-in's process comes into being
  // there.
  setenv("RECORDING_PLUGIN_LOG", log.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  engine::SongTitleQuery songs;
  songs.update(engine::SongTitle{"Night Drive", "The Examples"});
  engine::setHostQuery(&songs);
  engine::setClock([] { return 4242u; });

  std::string error;
  auto plugin = PluginProcess::start(RECORDING_PLUGIN_PATH, 64, 48, error);
  ASSERT_TRUE(plugin) << error;
  EXPECT_EQ(plugin->name(), "Recording Plugin");
  PictureSink sink;
  int64_t longestCallMs = 0;
  EXPECT_EQ(drawFrames(*plugin, sink, 3, longestCallMs), 3);
  // The sink clears its own buffer for each frame, so a 3 after three frames can only come from
  // the picture on the plug-in's side.
  EXPECT_EQ(sink.pixels[0], 3u) << "the picture is kept between frames";
  // Ended before the log is read, because the save and deinitialise lines are written only then.
  plugin.reset();
  engine::setClock({});
  // The query object is local to this test, so the global pointer to it is cleared before it goes
  // out of scope.
  engine::setHostQuery(nullptr);
  unsetenv("RECORDING_PLUGIN_LOG");
  unsetenv("XDG_CONFIG_HOME");

  std::ifstream in(log);
  std::stringstream calls;
  calls << in.rdbuf();
  const std::string text = calls.str();
  for (const char* expected : {"load ", "initialise cwd=", "query title=Night Drive",
                               "query author=The Examples", "render 64x48 pitch 64",
                               "frame ms=4242", "save ", "deinitialise"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
  // A missing text gives npos, which could satisfy these comparisons; the loop above has to prove
  // presence first.
  EXPECT_LT(text.find("initialise cwd="), text.find("render")) << text;
  EXPECT_LT(text.rfind("render"), text.find("save ")) << text;
  fs::remove_all(folder);
}

TEST(PluginProcessTest, ThePluginsProcessFollowsTheHostsFrameClockFrameByFrame) {
  std::string error;
  auto plugin = PluginProcess::start(CLOCK_PROBE_PLUGIN_PATH, 4, 1, error);
  ASSERT_TRUE(plugin) << error;
  PictureSink sink;
  int64_t longestCallMs = 0;
  // Set after the process was started, changed between frames: the time travels with each frame.
  for (const int64_t frameMs : {0, 40, 5000, 5033}) {
    ASSERT_TRUE(platform::setFrameTime(frameMs * 1'000'000));
    ASSERT_EQ(drawFrames(*plugin, sink, 1, longestCallMs), 1) << plugin->dropReason();
    const uint32_t tick = static_cast<uint32_t>(platform::FrameClockStartNanoseconds / 1'000'000 + frameMs);
    EXPECT_EQ(sink.pixels[0], tick) << "tick count at frame time " << frameMs << " ms";
    EXPECT_EQ(sink.pixels[3], platform::FrameClockStartCalendarSeconds + frameMs / 1000);
  }
  platform::clearFrameTime();
  ASSERT_EQ(drawFrames(*plugin, sink, 1, longestCallMs), 1) << plugin->dropReason();
  // Live again: the child's tick count is the system's (the same monotonic clock as here).
  const uint32_t now = platform::tickCount();
  EXPECT_LE(now - sink.pixels[0], 60'000u) << "child " << sink.pixels[0] << ", host " << now;
}

// The engine's after-effect (a fade of the kept picture between frames) gives in the plug-in's
// process exactly the pictures it gives in this process, whether the host copies each picture,
// has it read from the shared segment, or shows some frames nowhere.
TEST(PluginProcessTest, TheAfterEffectGivesThePicturesOfThePluginRenderedHere) {
  constexpr int Width = 80, Height = 48, Frames = 8;
  // The same music on two channels: each has a level measure of its own.
  constexpr uint32_t Channel = 0x4B454C02, ChannelHere = 0x4B454C03;
  const fs::path folder = fs::temp_directory_path() / ("kelvara-fade-" + std::to_string(getpid()));
  fs::create_directories(folder);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  engine::ClipSource music(engine::makeDemoMusic()), musicHere(music.samples());
  engine::registerChannel(Channel, &music);
  engine::registerChannel(ChannelHere, &musicHere);
  uint32_t frameMs = 0;
  engine::setClock([&] { return frameMs; });
  const auto setFrame = [&](int frame) {
    frameMs = 6000 + frame * 33;
    music.setTime(frameMs);
    musicHere.setTime(frameMs);
    platform::setFrameTime(int64_t{frameMs} * 1'000'000);
  };

  struct Case {
    const char* shown;
    bool fromSegment;
    int framesShownNowhere;  // the first ones
  };
  const Case cases[] = {
      {"copied to the sink", false, 0},
      {"read from the shared segment", true, 0},
      {"after frames shown nowhere", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string error;
    // Started before the plug-in is loaded here, so that its process loads it afresh.
    auto plugin = PluginProcess::start(GRAMBEL_PATH, Width, Height, error);
    ASSERT_TRUE(plugin) << error;
    PictureSink here;
    const HSFX handle = BASS_SFX_PluginCreateW(GRAMBEL_PATH, &here, Width, Height, 0);
    ASSERT_NE(handle, 0u) << engine::lastError();
    PictureSink copies;
    SegmentReader segment;
    engine::PixelSink* sink = c.fromSegment ? static_cast<engine::PixelSink*>(&segment) : &copies;
    std::vector<uint32_t> first;
    for (int frame = 0; frame < Frames; ++frame) {
      setFrame(frame);
      ASSERT_TRUE(BASS_SFX_PluginRender(handle, ChannelHere, nullptr));
      plugin->requestFrame(Channel);
      const bool shown = frame >= c.framesShownNowhere;
      const auto until = Clock::now() + std::chrono::seconds(30);
      while (!plugin->collectFrame(shown ? sink : nullptr, 100) && plugin->running() &&
             Clock::now() < until) {
      }
      ASSERT_TRUE(plugin->running()) << plugin->dropReason();
      if (!shown) continue;
      const std::vector<uint32_t>& picture = c.fromSegment ? segment.pixels : copies.pixels;
      ASSERT_EQ(picture, here.pixels) << "frame " << frame;
      if (first.empty()) first = picture;
    }
    EXPECT_NE(here.pixels, first) << "the pictures move";
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint32_t p) { return p != 0; }), 0);
    BASS_SFX_PluginFree(handle);
    if (c.fromSegment) {
      EXPECT_EQ(segment.frames, Frames);
      EXPECT_EQ(segment.copiesAskedFor, 0);
      EXPECT_TRUE(segment.markedForRemoval) << "nothing is left behind whatever ends the processes";
      // With the process ended, the segment serves the next plug-in of that size (a display
      // server that has read it before shows it at once); it goes with the last process.
      plugin.reset();
      auto next = PluginProcess::start(GRAMBEL_PATH, Width, Height, error);
      ASSERT_TRUE(next) << error;
      SegmentReader nextSegment;
      next->requestFrame(Channel);
      const auto until = Clock::now() + std::chrono::seconds(30);
      while (!next->collectFrame(&nextSegment, 100) && next->running() && Clock::now() < until) {
      }
      EXPECT_EQ(nextSegment.shmid, segment.shmid);
      EXPECT_TRUE(nextSegment.markedForRemoval);
    }
  }
  platform::clearFrameTime();
  engine::setClock({});
  engine::registerChannel(Channel, nullptr);
  engine::registerChannel(ChannelHere, nullptr);
  unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(folder);
}

TEST(PluginProcessTest, AFileThatIsNoPluginIsRefusedWithTheReason) {
  struct Case {
    std::string file;
    const char* reason;
  };
  const Case cases[] = {
      {faulty("CrashInQuery"), "signal"},
      {"/nonexistent/Missing.svp", "cannot load"},
  };
  // Both rows must give a null pointer and a reason, whether the process died during the query or
  // the library could not be loaded.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(PluginProcess::start(c.file, 8, 8, error)) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace

namespace {

// A picture given back comes out again, black, for the next one of its size; another size gets
// new memory, and only the picture given back last is kept.
TEST(SharedPictureMemoryTest, APictureGivenBackServesTheNextOfItsSizeBlack) {
  using isolation::SharedPictureMemory;
  SharedPictureMemory first(6, 4);
  ASSERT_NE(first.pixels(), nullptr);
  EXPECT_TRUE(std::all_of(first.pixels(), first.pixels() + 24, [](uint32_t p) { return p == 0; }));
  std::fill_n(first.pixels(), 24, 0x00ABCDEFu);
  const uint32_t* memory = first.pixels();
  const int shmid = first.shmid();
  SharedPictureMemory::giveBack(std::move(first));
  EXPECT_EQ(first.pixels(), nullptr);

  SharedPictureMemory otherSize = SharedPictureMemory::reuseOrMake(4, 6);
  ASSERT_NE(otherSize.pixels(), nullptr);
  EXPECT_NE(otherSize.pixels(), memory);
  SharedPictureMemory again = SharedPictureMemory::reuseOrMake(6, 4);
  EXPECT_EQ(again.pixels(), memory);
  EXPECT_EQ(again.shmid(), shmid);
  EXPECT_TRUE(std::all_of(again.pixels(), again.pixels() + 24, [](uint32_t p) { return p == 0; }));
  SharedPictureMemory fresh = SharedPictureMemory::reuseOrMake(6, 4);
  EXPECT_NE(fresh.pixels(), memory) << "one picture is kept, and it was taken";

  SharedPictureMemory::giveBack(std::move(again));
  SharedPictureMemory::giveBack(std::move(otherSize));
  EXPECT_NE(SharedPictureMemory::reuseOrMake(6, 4).shmid(), shmid) << "the last one given back is kept";
}

}  // namespace
