#pragma once
// A shuffle's change from one plug-in to the next with a cross-fade. The object holds the
// plug-in shown now and, during a change, the next one: the next one starts (in a process of its
// own, in the background) while the current one draws on; once it has drawn its first pictures
// the two pictures are mixed, weighted over FadeMs, and then the old one is freed (in the
// background; its destructor saves its settings) and the next one is shown alone.
//
//   runner::CrossFade fade(runner::Placement::OwnProcess, width, height, printLine);
//   fade.start(firstFile, why);
//   every tick:         fade.requestFrames(channel, nowMs);   // both draw at once
//   while waiting:      fade.collectFrames(&sink, waitMs);    // shows a picture when it is ready
//   time to change:     fade.change(nextFile);
//
// Plug-ins started here live as long as this object (they are not handed out).
//
// Failures never end the show: a next plug-in that fails to start or is dropped during the
// change is skipped with one line to `report` and the current one stays; a current one dropped
// during the change hands over to the next one at once; a current one dropped outside a change
// is freed with one line and current() turns null (the caller shows black or changes).
//
// The mix's weight follows the time the caller gives with each tick (the wall clock live, the
// video's time offline), and the fade begins at the tick after the next plug-in's
// FramesBeforeFade-th picture, so an offline program that waits for the start (waitForStart)
// and for every frame (drawing() false before its next tick) gets the same pictures on every
// machine. All calls from one thread.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/bass_sfx.h"
#include "shared_picture_memory.h"
#include "plugin_runner.h"

namespace runner {

class CrossFade {
 public:
  static constexpr int64_t FadeMs = 2000;
  // Pictures the next plug-in draws, unseen, before the fade begins: many plug-ins start on a
  // black picture and need a frame or two for their first figure.
  static constexpr int FramesBeforeFade = 3;
  // The mix's wait for a live window (setMixWaitMs): a few ms of a 33 ms tick.
  static constexpr int LiveMixWaitMs = 6;

  using Report = std::function<void(const std::string& line)>;

  // Plug-ins for width x height pictures in `placement`. In this process everything (starting
  // and freeing plug-ins included) runs on the caller's thread.
  CrossFade(Placement placement, int width, int height, Report report);
  // Frees both plug-ins at once (saving their settings) and waits for those being freed, and
  // first for a plug-in still starting (a few ms; the load limit for a file that hangs).
  ~CrossFade();
  CrossFade(const CrossFade&) = delete;
  CrossFade& operator=(const CrossFade&) = delete;

  // Starts `file` at once as the plug-in shown, in place of any plug-in held here. False with
  // the reason in `error` when it does not start.
  bool start(const std::string& file, std::string& error);
  // Shows `runner`, started from `file` for this object's size, in place of any plug-in held
  // here (a program that chose its plug-in by starting it).
  void adopt(std::unique_ptr<PluginRunner> runner, const std::string& file);
  // Begins a change to `file`. False (nothing done) while a change is under way. Without a
  // current plug-in the new one is shown alone from its first picture.
  bool change(const std::string& file);
  // Waits up to limitMs for a plug-in being started and takes it (or reports its failure). An
  // offline program calls it after change(), so that the fade begins at the same frame on every
  // machine; a live one never needs to. True when no start is pending any more.
  bool waitForStart(int limitMs);

  PluginRunner* current() const { return current_.runner.get(); }
  // The file the current plug-in was started from; empty without one.
  const std::string& currentFile() const { return current_.file; }
  // The plug-in fading in; null outside a change and while it is still starting.
  PluginRunner* next() const { return next_.runner.get(); }
  bool changing() const { return starting_.valid() || next_.runner; }
  bool fading() const { return fading_; }
  // Weight of the next plug-in's picture in the mixes of this tick (0..FullMixWeight).
  int weight() const { return weight_; }

  // How long a live program lets the mix wait, in ms from the tick, for the second picture once
  // the first is in: the mix then takes the late one's previous picture, so that a plug-in that is
  // late for a frame (a busy machine, a slow frame) does not hold back the window, and the mix is
  // shown at much the same time in every tick. -1, the default, waits for both: an offline
  // program's pictures must not depend on timing.
  void setMixWaitMs(int ms) { mixWaitMs_ = ms; }
  // Words added to the line that reports a current plug-in dropped outside a change (what the
  // program does next: "; the saver goes on black").
  void setAfterDropWords(std::string words) { afterDropWords_ = std::move(words); }
  // True once after a current plug-in was dropped outside a change (current() turned null).
  bool takeCurrentDropped() { return std::exchange(currentDropped_, false); }

  // A tick at `nowMs`: takes a plug-in that has started, moves the fade on (ending it when its
  // time is over) and asks each plug-in here for a frame.
  void requestFrames(uint32_t channel, int64_t nowMs);
  // True while a requested frame has not been collected.
  bool drawing() const;
  // Collects what has been drawn, waiting up to waitMs in all, and shows a picture on `sink`:
  // the current plug-in's own frame outside the fade; during the fade the mix, once each
  // plug-in asked at this tick has drawn (or once setMixWaitMs has passed), at most once a
  // tick. True when a picture was shown.
  bool collectFrames(engine::PixelSink* sink, int waitMs);

 private:
  // The last picture of one plug-in, as a sink that keeps it for the mix.
  class KeptPicture final : public engine::PixelSink {
   public:
    void adopt(isolation::SharedPictureMemory memory) { memory_ = std::move(memory); }
    isolation::SharedPictureMemory release() { return std::move(memory_); }
    uint32_t* beginFrame(int width, int height, int* pitch) override;
    void endFrame() override {}
    const isolation::SharedPictureMemory& memory() const { return memory_; }

   private:
    isolation::SharedPictureMemory memory_;
  };
  struct Side {
    std::unique_ptr<PluginRunner> runner;
    std::string file;
    KeptPicture picture;
    bool awaited = false;  // asked at the last tick, its picture not collected yet
    int pictures = 0;      // drawn since it came here
  };
  // The pictures of a change: the two plug-ins' kept pictures (freed when it ends) and the mix.
  struct ChangePictures {
    isolation::SharedPictureMemory current, next, mixed;
  };
  struct Started {
    std::unique_ptr<PluginRunner> runner;
    std::string file, error;
    ChangePictures pictures;  // made ready beside the start, so that no picture waits for pages
  };

  class StartThread;

  std::unique_ptr<PluginRunner> startNow(const std::string& file, std::string& error) const;
  // Starts `file` with the pictures of a change (the mix's too unless this object has it).
  static Started startForChange(Placement placement, const std::string& file, int width, int height,
                                bool withMix);
  void takeStarted();
  void askForFrame(Side& side);
  void handleDrops();
  void endFade();
  // Frees the runner and the pictures in the background (in this process: here and now).
  void retire(std::unique_ptr<PluginRunner> runner, ChangePictures pictures = {});
  ChangePictures releasePictures();
  void reapRetired(bool wait);
  bool showMix(engine::PixelSink* sink);
  std::string nameOf(const Side& side) const;

  Placement placement_;
  int width_, height_;
  Report report_;
  // Declared first so that it ends last: a process started by a thread is killed when that
  // thread ends (it dies with its parent), so the thread lives as long as anything it started.
  std::unique_ptr<StartThread> startThread_;
  Side current_, next_;
  // The mix as shown, made with the first change and kept for the next ones: a display server
  // that has read it before shows it without mapping it anew.
  isolation::SharedPictureMemory mixed_;
  bool sinkRefusedShared_ = false;
  std::future<Started> starting_;
  std::vector<std::future<void>> retiring_;
  bool fading_ = false;
  int64_t fadeStartMs_ = 0;
  int weight_ = 0;
  bool mixWaiting_ = false;       // a picture came in during the fade and is in no mix shown yet
  bool mixShownThisTick_ = false;  // one mix a tick: later pictures go into the next tick's
  int64_t tickMs_ = 0;              // steady clock, when this tick's frames were asked for
  bool pictureThisTick_ = false;
  int mixWaitMs_ = -1;
  uint32_t channel_ = 0;           // of the last tick
  bool nextAfterCurrent_ = false;  // the next plug-in is asked once the current one has drawn
  std::string afterDropWords_;
  bool currentDropped_ = false;
};

}  // namespace runner
