#include "offline_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/audio_source.h"
#include "engine/bass_sfx.h"
#include "platform/clocks.h"

namespace tools {
namespace {

// The channel handle the renderer gives its audio in the engine's table.
constexpr uint32_t OfflineChannel = 0x4B454C00;

class MemorySink : public engine::PixelSink {
 public:
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    pixels.resize(static_cast<size_t>(width) * height);
    *pitch = width;
    return pixels.data();
  }
  void endFrame() override {}
  std::vector<uint32_t> pixels;
};

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool renderOffline(const RenderJob& job, const FrameConsumer& consume, std::string& error,
                   const std::function<void(int)>& progress) {
  // The plug-in's clocks read the frame time from its load on: seeds taken in QueryModule,
  // loadSettings or initialise are the same on every run.
  if (!platform::setFrameTime(0)) {
    error = "this program cannot give plug-ins the video's time (its frame clock is not exported)";
    return false;
  }
  const auto folder = std::filesystem::current_path();
  MemorySink sink;
  const HSFX handle =
      BASS_SFX_PluginCreateW(job.pluginPath.c_str(), &sink, job.width, job.height, 0);
  if (!handle) {
    platform::clearFrameTime();
    error = engine::lastError();
    return false;
  }
  double videoMs = 0;
  engine::setClock([&] { return static_cast<uint32_t>(std::llround(videoMs)); });
  engine::registerChannel(OfflineChannel, job.audio);
  BASS_SFX_PluginStart(handle);
  bool ok = true;
  const int startUp = std::max(job.startUpFrames, 0);
  for (int frame = 0; frame < startUp + job.frames && ok; ++frame) {
    videoMs = std::max(0.0, job.startMs + (frame - startUp) * 1000.0 / job.fps);
    if (job.audio) job.audio->setTime(videoMs);
    platform::setFrameTime(platform::frameTimeOf(frame, job.fps));
    BASS_SFX_PluginRender(handle, OfflineChannel, nullptr);
    if (frame >= startUp) ok = consume(sink.pixels.data(), job.width, frame - startUp, error);
    if (progress) progress(frame + 1);
  }
  BASS_SFX_PluginFree(handle);
  engine::registerChannel(OfflineChannel, nullptr);
  engine::setClock({});
  platform::clearFrameTime();
  std::filesystem::current_path(folder);
  return ok;
}

ProgressBar::ProgressBar(int total) : total_(total), startMs_(nowMs()) {}

void ProgressBar::update(int done) {
  const int64_t now = nowMs();
  if (now - lastMs_ < 100 && done < total_) return;
  lastMs_ = now;
  constexpr int Width = 30;
  const int filled = total_ > 0 ? done * Width / total_ : Width;
  const double elapsed = (now - startMs_) / 1000.0;
  const int left = done > 0 ? static_cast<int>(elapsed * (total_ - done) / done + 0.5) : 0;
  std::fprintf(stderr, "\r[%.*s%*s] %d/%d frames, %d:%02d left ", filled,
               "##############################", Width - filled, "", done, total_, left / 60,
               left % 60);
  std::fflush(stderr);
}

void ProgressBar::finish() {
  if (lastMs_ >= 0) std::fputc('\n', stderr);
}

}  // namespace tools
