// Placement::ThisProcess: the plug-in loaded into this process and rendered through the engine,
// which keeps its picture between frames (in a sink's own memory where the sink offers it).
#include <chrono>

#include "engine/bass_sfx.h"
#include "engine/frame_timing.h"
#include "placements.h"

namespace runner {
namespace {

class ThisProcessRunner final : public PluginRunner {
 public:
  ThisProcessRunner(HSFX handle, int width, int height)
      : handle_(handle), name_(BASS_SFX_PluginGetNameW(handle)), width_(width), height_(height) {}
  ~ThisProcessRunner() override { BASS_SFX_PluginFree(handle_); }

  const std::string& name() const override { return name_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool running() const override { return true; }
  const std::string& dropReason() const override { return dropReason_; }
  bool drawing() const override { return drawing_; }
  void requestFrame(uint32_t channel) override {
    if (drawing_) return;
    channel_ = channel;
    drawing_ = true;
  }
  bool collectFrame(engine::PixelSink* sink, int /*waitMs*/) override {
    if (!drawing_) return false;
    drawing_ = false;
    // The frame's audio and time are taken now, a moment after the request: nothing runs
    // between the two in a program that renders in this process.
    BASS_SFX_PluginRender(handle_, channel_, sink);
    const engine::FrameTiming timing = engine::lastFrameTiming();
    lastPluginMs_ = timing.pluginMs;
    lastShowMs_ = timing.presentMs;
    return true;
  }
  double lastPluginMs() const override { return lastPluginMs_; }
  double lastShowMs() const override { return lastShowMs_; }

 private:
  HSFX handle_;
  std::string name_;
  int width_, height_;
  std::string dropReason_;
  bool drawing_ = false;
  uint32_t channel_ = 0;
  double lastPluginMs_ = 0, lastShowMs_ = 0;
};

}  // namespace

std::unique_ptr<PluginRunner> startInThisProcess(const std::string& file, int width, int height,
                                                 std::string& error) {
  width = width < 1 ? 1 : width;
  height = height < 1 ? 1 : height;
  const HSFX handle = BASS_SFX_PluginCreateW(file.c_str(), nullptr, width, height, 0);
  if (!handle) {
    error = engine::lastError();
    return nullptr;
  }
  if (!BASS_SFX_PluginGetNameW(handle)) {
    BASS_SFX_PluginFree(handle);
    error = "the plug-in has no name";
    return nullptr;
  }
  return std::make_unique<ThisProcessRunner>(handle, width, height);
}

}  // namespace runner
