#pragma once
// Test support for plug-in libraries: load one by path, a pixel buffer that notices writes
// outside the picture, and frame data from simple signals.
#include <cstdint>
#include <string>
#include <vector>

#include "visual_plugin.h"

namespace testing_support {

// A plug-in library loaded with dlopen for the length of a test. Throws std::runtime_error
// with dlerror's text when the file or its QueryModule cannot be found.
class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  PluginDescriptor& descriptor() { return *descriptor_; }
  // Address of another exported symbol, or null.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  PluginDescriptor* descriptor_ = nullptr;
};

// width x height pixels with a row pitch >= width. The words between width and pitch, and a
// guard band before and after the picture, hold a sentinel so that tests can tell whether a
// plug-in wrote outside the visible picture.
class Picture {
 public:
  static constexpr uint32_t Sentinel = 0xA5C3E1F7u;
  static constexpr size_t GuardWords = 4096;

  Picture(int width, int height, int pitch = 0, uint32_t fill = 0);

  uint32_t* pixels() { return words_.data() + GuardWords; }
  uint32_t at(int x, int y) const { return words_[GuardWords + x + static_cast<size_t>(y) * pitch_]; }
  void set(int x, int y, uint32_t value) { words_[GuardWords + x + static_cast<size_t>(y) * pitch_] = value; }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }

  // True when every word outside the visible picture still holds the sentinel.
  bool outsideUntouched() const;
  // Visible pixels, row by row, without the gap.
  std::vector<uint32_t> visible() const;

  // Calls the descriptor's render with this picture.
  int32_t render(PluginDescriptor& plugin, FrameData& frame);

 private:
  int width_, height_, pitch_;
  std::vector<uint32_t> words_;
};

FrameData silentFrame(uint32_t milliseconds = 0);
// Both channels: a sine of `cycles` periods over the 512 samples with the given amplitude
// (0..127) in the waveform, and every spectrum bin set to `spectrumLevel`.
FrameData sineFrame(uint32_t milliseconds, double cycles, int amplitude, uint8_t spectrumLevel);
// A frame whose spectrum bins [first, last] of both channels are `level`, the rest 0.
FrameData spectrumBandFrame(uint32_t milliseconds, int first, int last, uint8_t level);

}  // namespace testing_support
