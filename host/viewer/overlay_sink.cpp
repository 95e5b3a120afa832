/*
 * Stands between the picture's source and the window: beginFrame passes on the window's buffer and
 * remembers it, and endFrame draws the texts over the finished picture before presenting it. A
 * shared picture skips that copy, but only while no text is shown. setTime must run before a frame
 * for expired texts to be gone from it.
 */
#include "overlay_sink.h"

#include <algorithm>

namespace viewer {

int labelPixelHeight(int windowHeight) {
  // About 30 lines of text fit the window; never below legibility or above a large heading.
  return std::clamp(windowHeight / 30, 12, 48);
}

uint32_t* OverlaySink::beginFrame(int width, int height, int* pitch) {
  frame_ = output_.beginFrame(width, height, pitch);
  width_ = width;
  height_ = height;
  pitch_ = frame_ ? *pitch : 0;
  return frame_;
}

void OverlaySink::endFrame() {
  if (frame_) drawTexts();
  frame_ = nullptr;
  output_.endFrame();
  ++framesPresented_;
}

bool OverlaySink::showShared(const engine::SharedPicture& picture) {
  // Text is checked first, so the window is never offered a picture that still needs an overlay.
  if (showingAny() || !output_.showShared(picture)) return false;
  ++framesPresented_;
  return true;
}

void OverlaySink::show(Kind kind, std::vector<std::string> lines, int64_t untilMs) {
  texts_[kind] = {std::move(lines), untilMs};
}

void OverlaySink::setTime(int64_t nowMs) {
  for (Text& text : texts_)
    if (text.untilMs >= 0 && nowMs >= text.untilMs) text.lines.clear();
}

void OverlaySink::presentBlack(int width, int height) {
  int pitch = 0;
  uint32_t* pixels = beginFrame(width, height, &pitch);
  if (!pixels) return;
  for (int y = 0; y < height; ++y) std::fill_n(pixels + static_cast<size_t>(y) * pitch, width, 0u);
  endFrame();
}

bool OverlaySink::showingAny() const {
  return std::any_of(std::begin(texts_), std::end(texts_),
                     [](const Text& text) { return !text.lines.empty(); });
}

void OverlaySink::drawTexts() {
  if (!showingAny()) return;
  // The face is opened again only when the window height asks for another size.
  if (const int wanted = labelPixelHeight(height_); !label_ || wanted != labelHeight_) {
    label_ = std::make_unique<platform::text::NameLabel>(wanted);
    labelHeight_ = wanted;
  }
  int line = 0;
  for (const Text& text : texts_)
    for (auto it = text.lines.rbegin(); it != text.lines.rend(); ++it)
      label_->draw(frame_, width_, height_, pitch_, *it, line++);
}

}  // namespace viewer
