// Placement::OwnProcess: the plug-in in a process of its own, as isolation::PluginProcess runs it.
#include "placements.h"

#include "plugin_process.h"

namespace runner {
namespace {

// Adapts a PluginProcess to the PluginRunner interface by forwarding each call; it keeps no state
// of its own, so running, drawing and the drop reason are read from the process object at every
// call. No method checks process_ for null: startInOwnProcess builds a runner only once it holds a
// process.
class OwnProcessRunner final : public PluginRunner {
 public:
  explicit OwnProcessRunner(std::unique_ptr<isolation::PluginProcess> process)
      : process_(std::move(process)) {}

  const std::string& name() const override { return process_->name(); }
  int width() const override { return process_->width(); }
  int height() const override { return process_->height(); }
  bool running() const override { return process_->running(); }
  const std::string& dropReason() const override { return process_->dropReason(); }
  bool drawing() const override { return process_->drawing(); }
  void requestFrame(uint32_t channel) override { process_->requestFrame(channel); }
  bool collectFrame(engine::PixelSink* sink, int waitMs) override {
    return process_->collectFrame(sink, waitMs);
  }
  double lastPluginMs() const override { return process_->lastPluginMs(); }
  double lastShowMs() const override { return process_->lastShowMs(); }

 private:
  // Sole owner: freeing the runner destroys the PluginProcess on the same thread, which for
  // CrossFade::retire is a background one.
  std::unique_ptr<isolation::PluginProcess> process_;
};

}  // namespace

std::unique_ptr<PluginRunner> startInOwnProcess(const std::string& file, int width, int height,
                                                std::string& error) {
  auto process = isolation::PluginProcess::start(file, width, height, error);
  // Nothing is added to error here: the reason is what start left in it.
  if (!process) return nullptr;
  return std::make_unique<OwnProcessRunner>(std::move(process));
}

}  // namespace runner
