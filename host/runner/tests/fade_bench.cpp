// A live shuffle through CrossFade at a chosen size, as a saver runs it: a tick every 33 ms by
// the wall clock, frames collected while waiting, no frame clock. Changes from one plug-in to
// the other and back until the time is up, and reports the gaps between the pictures shown and
// this thread's processor time per tick, during the fades and outside them.
//
//   kelvara-fade-bench PLUGIN_A PLUGIN_B [WIDTH HEIGHT [SECONDS]]   (default 1920 1080 30)
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cross_fade.h"
#include "engine/audio_source.h"
#include "engine/clip_source.h"

namespace {

constexpr uint32_t Channel = 1;
constexpr int64_t TickMs = 33;
constexpr int64_t HoldMs = 2000;  // each plug-in alone between the fades

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
double threadCpuMs() {
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  return cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6;
}

// A window's memory: every frame is copied in, as into a window's pixels, which are shared with
// the display server (X11 shared memory, Wayland buffers), so not copied on write after a fork.
class WindowMemory : public engine::PixelSink {
 public:
  ~WindowMemory() override {
    if (pixels_) munmap(pixels_, bytes_);
  }
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    const size_t bytes = static_cast<size_t>(width) * height * sizeof(uint32_t);
    if (bytes != bytes_) {
      if (pixels_) munmap(pixels_, bytes_);
      void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
      pixels_ = memory == MAP_FAILED ? nullptr : static_cast<uint32_t*>(memory);
      bytes_ = pixels_ ? bytes : 0;
    }
    *pitch = width;
    return pixels_;
  }
  void endFrame() override { shown.push_back({nowMs(), phase}); }
  struct Shown {
    int64_t atMs;
    int phase;
  };
  std::vector<Shown> shown;
  int phase = 0;

 private:
  uint32_t* pixels_ = nullptr;
  size_t bytes_ = 0;
};

// Alone, the next one starting and drawing its first pictures unseen, the fade.
enum Phase { Alone, Starting, Fading, Phases };
const char* const PhaseNames[Phases] = {"alone", "starting", "fading"};

int phaseOf(const runner::CrossFade& fade) {
  return fade.fading() ? Fading : fade.changing() ? Starting : Alone;
}

struct Tick {
  double cpuMs;
  int phase;
};

void report(const char* what, std::vector<double> gaps, std::vector<double> cpu) {
  if (gaps.empty() || cpu.empty()) return;
  std::sort(gaps.begin(), gaps.end());
  std::sort(cpu.begin(), cpu.end());
  const auto at = [](const std::vector<double>& v, double q) {
    return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
  };
  std::printf("%-8s frames %5zu  gap median %5.1f p99 %5.1f max %5.1f ms  |  "
              "cpu per tick median %5.2f p99 %5.2f ms\n",
              what, gaps.size(), at(gaps, 0.5), at(gaps, 0.99), gaps.back(), at(cpu, 0.5),
              at(cpu, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kelvara-fade-bench PLUGIN_A PLUGIN_B [WIDTH HEIGHT [SECONDS]]\n");
    return 2;
  }
  const std::string files[2] = {argv[1], argv[2]};
  const int width = argc > 4 ? std::atoi(argv[3]) : 1920, height = argc > 4 ? std::atoi(argv[4]) : 1080;
  const int seconds = argc > 5 ? std::atoi(argv[5]) : 30;
  engine::ClipSource music(engine::makeDemoMusic());
  engine::registerChannel(Channel, &music);

  runner::CrossFade fade(runner::Placement::OwnProcess, width, height,
                         [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  fade.setMixWaitMs(runner::CrossFade::LiveMixWaitMs);
  std::string error;
  if (!fade.start(files[0], error)) {
    std::fprintf(stderr, "%s: %s\n", files[0].c_str(), error.c_str());
    return 1;
  }
  WindowMemory window;
  std::vector<Tick> ticks;
  int changes = 0, showing = 0;
  const int64_t startMs = nowMs();
  int64_t nextTickMs = startMs, aloneSinceMs = startMs;
  while (nowMs() - startMs < seconds * 1000LL && fade.current()) {
    const int64_t tickMs = nowMs();
    if (tickMs < nextTickMs) {
      // Between ticks: the frames being drawn, or a short sleep as the saver's loop does.
      if (fade.drawing()) {
        const double cpu = threadCpuMs();
        window.phase = phaseOf(fade);
        fade.collectFrames(&window, static_cast<int>(std::min<int64_t>(5, nextTickMs - tickMs)));
        ticks.back().cpuMs += threadCpuMs() - cpu;
      } else {
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
      }
      continue;
    }
    nextTickMs += TickMs;
    if (!fade.changing() && tickMs - aloneSinceMs >= HoldMs) {
      showing = 1 - showing;
      fade.change(files[showing]);
      ++changes;
    }
    const bool wasChanging = fade.changing();
    const double cpu = threadCpuMs();
    music.setTime(static_cast<double>(tickMs - startMs));
    fade.requestFrames(Channel, tickMs);
    ticks.push_back({threadCpuMs() - cpu, phaseOf(fade)});
    if (wasChanging && !fade.changing()) aloneSinceMs = tickMs;
  }
  std::vector<double> gaps[Phases], cpu[Phases];
  for (size_t i = 1; i < window.shown.size(); ++i)
    gaps[window.shown[i].phase].push_back(
        static_cast<double>(window.shown[i].atMs - window.shown[i - 1].atMs));
  for (const Tick& tick : ticks) cpu[tick.phase].push_back(tick.cpuMs);
  std::printf("%dx%d, %d changes in %d s\n", width, height, changes, seconds);
  for (int phase = 0; phase < Phases; ++phase) report(PhaseNames[phase], gaps[phase], cpu[phase]);
  engine::registerChannel(Channel, nullptr);
  return 0;
}
