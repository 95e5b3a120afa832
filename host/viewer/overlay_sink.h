#pragma once
// The viewer's text over the picture: the plug-in's name after a switch, the song title, the
// help. Drawn into each presented frame after the engine has copied the plug-in's picture there,
// so the plug-in's own picture (kept between frames) never holds the text. While no text is
// shown, a picture in shared memory goes straight to the window (showShared).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/name_label.h"
#include "engine/bass_sfx.h"

namespace viewer {

// Character height of the overlay for a window of `windowHeight` pixels.
int labelPixelHeight(int windowHeight);

class OverlaySink : public engine::PixelSink {
 public:
  // What a line of text is; each kind shows one text at a time. Lines are stacked from the
  // bottom of the picture in this order.
  enum Kind { PluginName, Status, Help, KindCount };

  // `output`: where frames go (the window); it must outlive this object.
  explicit OverlaySink(engine::PixelSink& output) : output_(output) {}

  uint32_t* beginFrame(int width, int height, int* pitch) override;
  void endFrame() override;
  // Passed on to the window while no text is shown; false while one is (the picture is then
  // copied through beginFrame, and the text drawn over the copy).
  bool showShared(const engine::SharedPicture& picture) override;

  // Shows `lines` (top line first) of a kind until the clock passes `untilMs` (a negative time:
  // until hidden).
  void show(Kind kind, std::vector<std::string> lines, int64_t untilMs);
  void hide(Kind kind) { texts_[kind].lines.clear(); }
  bool showing(Kind kind) const { return !texts_[kind].lines.empty(); }
  // The time the next frame is drawn at (milliseconds, the caller's clock).
  void setTime(int64_t nowMs);

  // A black width x height frame with the overlay, for when no plug-in draws.
  void presentBlack(int width, int height);

  // Frames presented, with or without text (for measurements).
  int64_t framesPresented() const { return framesPresented_; }

 private:
  struct Text {
    std::vector<std::string> lines;
    int64_t untilMs = -1;
  };
  bool showingAny() const;
  void drawTexts();

  engine::PixelSink& output_;
  Text texts_[KindCount];
  std::unique_ptr<platform::text::NameLabel> label_;
  int labelHeight_ = 0;
  uint32_t* frame_ = nullptr;
  int width_ = 0, height_ = 0, pitch_ = 0;
  int64_t framesPresented_ = 0;
};

}  // namespace viewer
