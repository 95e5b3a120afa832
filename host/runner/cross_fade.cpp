#include "cross_fade.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cstddef>
#include <cstring>

#include "picture_mix.h"

namespace runner {

namespace {

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

template <typename T>
bool isReady(const std::future<T>& future) {
  return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

// One thread that starts the next plug-ins in turn, for as long as the cross-fade lives.
class CrossFade::StartThread {
 public:
  StartThread() : thread_([this] { run(); }) {}
  ~StartThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  std::future<Started> post(std::function<Started()> job) {
    std::packaged_task<Started()> task(std::move(job));
    std::future<Started> result = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(task));
    }
    wake_.notify_one();
    return result;
  }

 private:
  void run() {
    for (;;) {
      std::packaged_task<Started()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        task = std::move(jobs_.front());
        jobs_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<Started()>> jobs_;
  bool ending_ = false;
  std::thread thread_;  // last: it starts once the rest is ready
};

uint32_t* CrossFade::KeptPicture::beginFrame(int width, int height, int* pitch) {
  if (!memory_.pixels() || width != memory_.width() || height != memory_.height()) return nullptr;
  *pitch = memory_.width();
  return memory_.pixels();
}

CrossFade::CrossFade(Placement placement, int width, int height, Report report)
    : placement_(placement),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      report_(std::move(report)) {}

CrossFade::~CrossFade() {
  // The next plug-in goes first, in the background, so that both save their settings at once:
  // input ends a saver during a fade as quickly as outside one.
  if (starting_.valid()) starting_.wait();
  if (starting_.valid()) retire(starting_.get().runner);
  retire(std::move(next_.runner));
  current_.runner.reset();
  reapRetired(true);
}

std::unique_ptr<PluginRunner> CrossFade::startNow(const std::string& file, std::string& error) const {
  return startPlugin(placement_, file, width_, height_, error);
}

bool CrossFade::start(const std::string& file, std::string& error) {
  adopt(nullptr, {});
  current_.runner = startNow(file, error);
  if (current_.runner) current_.file = file;
  return current_.runner != nullptr;
}

void CrossFade::adopt(std::unique_ptr<PluginRunner> runner, const std::string& file) {
  if (starting_.valid()) {
    starting_.wait();
    retire(starting_.get().runner);
  }
  retire(std::move(next_.runner));
  retire(std::move(current_.runner));
  next_ = Side{};
  current_ = Side{};
  fading_ = mixWaiting_ = currentDropped_ = false;
  weight_ = 0;
  // The plug-ins let go must have saved their settings before the new one loads its own (with
  // its first frame): it may be one of them (the same plug-in at a new size), and it would read
  // the settings from before.
  reapRetired(true);
  current_.runner = std::move(runner);
  if (current_.runner) current_.file = file;
}

CrossFade::Started CrossFade::startForChange(Placement placement, const std::string& file, int width,
                                             int height, bool withMix) {
  Started started{nullptr, file, {}, {}};
  started.runner = startPlugin(placement, file, width, height, started.error);
  if (!started.runner) return started;
  started.pictures = {isolation::SharedPictureMemory(width, height),
                      isolation::SharedPictureMemory(width, height),
                      withMix ? isolation::SharedPictureMemory(width, height) : isolation::SharedPictureMemory()};
  const ChangePictures& made = started.pictures;
  if (!made.current.pixels() || !made.next.pixels() || (withMix && !made.mixed.pixels())) {
    started.error = "no memory for the pictures of the change";
    started.runner.reset();
    started.pictures = {};
  }
  return started;
}

bool CrossFade::change(const std::string& file) {
  if (changing()) return false;
  // As in start: a plug-in freed at the end of the last fade may be the one chosen now. Live,
  // its settings were saved long ago; offline, the next change can come a few milliseconds later.
  reapRetired(true);
  if (placement_ == Placement::ThisProcess) {
    // The engine serves one thread: start it here and now.
    std::promise<Started> done;
    done.set_value(startForChange(placement_, file, width_, height_, !mixed_.pixels()));
    starting_ = done.get_future();
  } else {
    // Loading the library takes a fork and a few milliseconds, up to the load limit for a file
    // that hangs: the current plug-in's frames go on meanwhile.
    const int width = width_, height = height_;
    const bool withMix = !mixed_.pixels();
    if (!startThread_) startThread_ = std::make_unique<StartThread>();
    starting_ = startThread_->post([file, width, height, withMix] {
      return startForChange(Placement::OwnProcess, file, width, height, withMix);
    });
  }
  takeStarted();
  return true;
}

bool CrossFade::waitForStart(int limitMs) {
  if (starting_.valid()) starting_.wait_for(std::chrono::milliseconds(std::max(limitMs, 0)));
  takeStarted();
  return !starting_.valid();
}

void CrossFade::takeStarted() {
  if (!isReady(starting_)) return;
  Started started = starting_.get();
  if (!started.runner) {
    report_("cannot change to \"" + started.file + "\": " + started.error + "; " +
            nameOf(current_) + " stays");
    return;
  }
  Side& side = current_.runner ? next_ : current_;
  side = Side{};
  side.runner = std::move(started.runner);
  side.file = std::move(started.file);
  if (&side == &next_) {
    current_.picture.adopt(std::move(started.pictures.current));
    next_.picture.adopt(std::move(started.pictures.next));
    if (started.pictures.mixed.pixels()) mixed_ = std::move(started.pictures.mixed);
    sinkRefusedShared_ = false;  // a sink may refuse for a while (the viewer while it shows text)
  }
}

CrossFade::ChangePictures CrossFade::releasePictures() {
  return {current_.picture.release(), next_.picture.release(), {}};
}

std::string CrossFade::nameOf(const Side& side) const {
  return side.runner ? "\"" + side.runner->name() + "\"" : "nothing";
}

void CrossFade::handleDrops() {
  if (next_.runner && !next_.runner->running()) {
    report_("plug-in " + nameOf(next_) + " " + next_.runner->dropReason() + " while fading in; " +
            nameOf(current_) + " stays");
    retire(std::move(next_.runner), releasePictures());
    next_ = Side{};
    fading_ = mixWaiting_ = false;
    weight_ = 0;
  }
  if (current_.runner && !current_.runner->running()) {
    if (next_.runner) {
      report_("plug-in " + nameOf(current_) + " " + current_.runner->dropReason() + "; " + nameOf(next_) +
              " takes over");
      weight_ = FullMixWeight;
      endFade();
    } else {
      report_("plug-in " + nameOf(current_) + " " + current_.runner->dropReason() + afterDropWords_);
      retire(std::move(current_.runner));
      current_ = Side{};
      currentDropped_ = true;
    }
  }
}

// The next plug-in becomes the one shown, drawing straight to the sink from its next frame.
void CrossFade::endFade() {
  retire(std::move(current_.runner), releasePictures());
  current_ = std::move(next_);
  next_ = Side{};
  current_.awaited = current_.runner && current_.runner->drawing();
  fading_ = mixWaiting_ = false;
}

void CrossFade::retire(std::unique_ptr<PluginRunner> runner, ChangePictures pictures) {
  if (placement_ == Placement::ThisProcess || (!runner && !pictures.current.pixels() &&
                                               !pictures.next.pixels() && !pictures.mixed.pixels()))
    return;  // freed here, on leaving
  // Saving settings and ending the process takes up to the runner's end limits, and giving back
  // the pictures' pages a millisecond or two: the new plug-in's frames go on meanwhile.
  retiring_.push_back(std::async(
      std::launch::async, [leaving = std::move(runner), memory = std::move(pictures)]() mutable {
        leaving.reset();
        memory = {};
      }));
}

void CrossFade::reapRetired(bool wait) {
  for (auto it = retiring_.begin(); it != retiring_.end();) {
    if (wait || isReady(*it)) {
      it->get();
      it = retiring_.erase(it);
    } else {
      ++it;
    }
  }
}

void CrossFade::requestFrames(uint32_t channel, int64_t nowMs) {
  takeStarted();
  reapRetired(false);
  handleDrops();
  if (next_.runner) {
    if (!fading_ && next_.pictures >= FramesBeforeFade) {
      fading_ = true;
      fadeStartMs_ = nowMs;
    }
    if (fading_) {
      const int64_t elapsed = std::max<int64_t>(nowMs - fadeStartMs_, 0);
      weight_ = static_cast<int>(std::min<int64_t>(elapsed * FullMixWeight / FadeMs, FullMixWeight));
      if (weight_ >= FullMixWeight) endFade();
    } else {
      weight_ = 0;
    }
  }
  mixShownThisTick_ = false;
  tickMs_ = steadyMs();
  pictureThisTick_ = false;
  channel_ = channel;
  nextAfterCurrent_ = false;
  for (Side* side : {&current_, &next_}) {
    if (!side->runner) continue;
    // While the next plug-in warms up unseen, it draws once the current one's frame of the tick
    // is in (collectFrames asks it then): its first frames, which build its tables, would
    // otherwise share the processors with the frame the window waits for.
    if (side == &next_ && !fading_ && current_.runner && current_.runner->drawing()) {
      nextAfterCurrent_ = true;
      continue;
    }
    askForFrame(*side);
  }
  // A plug-in that could not take the request (its process gone) is seen in this tick.
  handleDrops();
}

void CrossFade::askForFrame(Side& side) {
  const bool wasDrawing = side.runner->drawing();
  side.runner->requestFrame(channel_);
  side.awaited = !wasDrawing && side.runner->drawing();
}

bool CrossFade::drawing() const {
  return (current_.runner && current_.runner->drawing()) ||
         (next_.runner && next_.runner->drawing());
}

bool CrossFade::collectFrames(engine::PixelSink* sink, int waitMs) {
  if (!next_.runner) {
    if (!current_.runner) return false;
    const bool shown = current_.runner->collectFrame(sink, waitMs);
    if (shown) current_.awaited = false;
    handleDrops();
    return shown;
  }
  int64_t until = steadyMs() + std::max(waitMs, 0);
  const bool waitingForMix = fading_ && !mixShownThisTick_;
  const auto mixDue = [&] {
    return waitingForMix && mixWaiting_ &&
           ((!current_.awaited && !next_.awaited) ||
            (mixWaitMs_ >= 0 && pictureThisTick_ && steadyMs() - tickMs_ >= mixWaitMs_));
  };
  bool currentDrew = false;
  for (Side* side : {&current_, &next_}) {
    if (!side->runner || !side->runner->drawing()) continue;
    if (waitingForMix && mixWaitMs_ >= 0 && pictureThisTick_)
      until = std::min(until, tickMs_ + mixWaitMs_);
    const int leftMs = static_cast<int>(std::max<int64_t>(until - steadyMs(), 0));
    if (!side->runner->collectFrame(&side->picture, leftMs)) continue;
    side->awaited = false;
    ++side->pictures;
    if (side == &current_) currentDrew = true;
    mixWaiting_ = true;
    pictureThisTick_ = true;
  }
  if (nextAfterCurrent_ && next_.runner && !(current_.runner && current_.runner->drawing())) {
    nextAfterCurrent_ = false;
    askForFrame(next_);
  }
  bool shown = false;
  if (fading_) {
    if (mixDue()) shown = showMix(sink);
  } else if (currentDrew) {
    // The next one warms up unseen: the mix at weight 0 is the current one's picture, shown from
    // the memory the fade will show, which the display server then has at hand already.
    shown = showMix(sink);
  }
  handleDrops();
  return shown;
}

// The mix goes into memory the display server reads by itself where the sink can take that, and
// straight into the sink's memory where it cannot.
bool CrossFade::showMix(engine::PixelSink* sink) {
  mixWaiting_ = false;
  mixShownThisTick_ = true;
  const uint32_t* from = current_.picture.memory().pixels();
  const uint32_t* to = next_.picture.memory().pixels();
  if (!sink || !from || !to) return false;
  if (!sinkRefusedShared_ && mixed_.shmid() >= 0) {
    mixPictures(from, width_, to, width_, mixed_.pixels(), width_, width_, height_, weight_);
    if (sink->showShared(mixed_.picture())) return true;
    sinkRefusedShared_ = true;  // not asked again during this change
  }
  int pitch = 0;
  uint32_t* into = sink->beginFrame(width_, height_, &pitch);
  if (!into) return false;
  mixPictures(from, width_, to, width_, into, pitch, width_, height_, weight_);
  sink->endFrame();
  return true;
}

}  // namespace runner
