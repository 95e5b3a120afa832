/*
 * Loads a plug-in library, hands tests its descriptor, and surrounds the pixel buffer with
 * sentinel words. A test builds a frame from one of the signal functions, sends it through
 * Picture::render, then compares the visible pixels or checks the sentinels. The library stays
 * open until the PluginLibrary is destroyed.
 */
#include "plugin_harness.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace testing_support {

PluginLibrary::PluginLibrary(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  auto query = reinterpret_cast<QueryModuleFunction>(dlsym(handle_, "QueryModule"));
  // A constructor that throws gets no destructor call, so the handle is closed here before the
  // exception leaves.
  if (!query || !(descriptor_ = query())) {
    dlclose(handle_);
    throw std::runtime_error("no QueryModule descriptor in " + path);
  }
}

PluginLibrary::~PluginLibrary() { dlclose(handle_); }

void* PluginLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

// A pitch of 0 or less means width. An 8x6 picture with pitch 8 takes 2 * 4096 + 48 = 8240 words.
Picture::Picture(int width, int height, int pitch, uint32_t fill)
    : width_(width), height_(height), pitch_(pitch > 0 ? pitch : width),
      words_(2 * GuardWords + static_cast<size_t>(pitch_) * height, Sentinel) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) set(x, y, fill);
}

bool Picture::outsideUntouched() const {
  for (size_t i = 0; i < words_.size(); ++i) {
    // The remainder is the column: at width 3 and pitch 8, offset 11 gives column 3, which lies in
    // the gap.
    const bool inside = i >= GuardWords && i < words_.size() - GuardWords &&
                        static_cast<int>((i - GuardWords) % pitch_) < width_;
    if (!inside && words_[i] != Sentinel) return false;
  }
  return true;
}

std::vector<uint32_t> Picture::visible() const {
  std::vector<uint32_t> result;
  result.reserve(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) result.push_back(at(x, y));
  return result;
}

int32_t Picture::render(PluginDescriptor& plugin, FrameData& frame) {
  return plugin.render(pixels(), width_, height_, pitch_, &frame);
}

FrameData silentFrame(uint32_t milliseconds) {
  FrameData frame;
  std::memset(&frame, 0, sizeof frame);
  frame.milliseconds = milliseconds;
  return frame;
}

FrameData sineFrame(uint32_t milliseconds, double cycles, int amplitude, uint8_t spectrumLevel) {
  FrameData frame = silentFrame(milliseconds);
  for (int channel = 0; channel < AudioChannels; ++channel) {
    for (int i = 0; i < WaveformSamples; ++i) {
      // An amplitude above 127 would not fit the signed byte.
      frame.waveform[channel][i] = static_cast<int8_t>(
          std::lround(amplitude * std::sin(2 * M_PI * cycles * i / double(WaveformSamples))));
    }
    std::memset(frame.spectrum[channel], spectrumLevel, SpectrumBins);
  }
  return frame;
}

FrameData spectrumBandFrame(uint32_t milliseconds, int first, int last, uint8_t level) {
  FrameData frame = silentFrame(milliseconds);
  // The bounds are not checked against SpectrumBins; first above last leaves the frame silent.
  for (int channel = 0; channel < AudioChannels; ++channel)
    for (int bin = first; bin <= last; ++bin) frame.spectrum[channel][bin] = level;
  return frame;
}

}  // namespace testing_support
