#pragma once
// Small fixtures for Orbelle's tests: a temporary folder, INI files, an engine with a picture.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state.h"

namespace orbelle::testing_fixtures {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    char pattern[] = "/tmp/orbelle_test_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  // Writes `content` to a file of the folder and returns its path.
  std::string file(const std::string& name, const std::string& content) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::string path_;
};

// "[Orbelle 0.5]" followed by the lines given.
inline std::string section(const std::string& lines) { return "[Orbelle 0.5]\n" + lines; }

// An engine drawing into its own width x height picture (pitch = width + 3).
struct EngineWithPicture {
  EngineWithPicture(int32_t w, int32_t h) : width(w), height(h), pitch(w + 3) {
    pixels.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0);
  }
  void resize(int32_t w, int32_t h) {
    width = w;
    height = h;
    pitch = w + 3;
    pixels.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0);
  }
  void render(const FrameData& frame) {
    renderFrame(engine, pixels.data(), width, height, pitch, frame);
  }
  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * pitch + x)]; }
  void set(int32_t x, int32_t y, uint32_t colour) { pixels[static_cast<size_t>(y * pitch + x)] = colour; }
  int lit() const {
    int count = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) count += at(x, y) != 0;
    return count;
  }

  BufferFigureEngine engine;
  int32_t width, height, pitch;
  std::vector<uint32_t> pixels;
};

inline FrameData silence() { return FrameData{}; }

// Spectrum peaks at the given bins with the given heights (both 0: silence on that channel).
inline FrameData peaks(int leftBin, int leftPeak, int rightBin, int rightPeak) {
  FrameData frame{};
  frame.spectrum[0][leftBin] = static_cast<uint8_t>(leftPeak);
  frame.spectrum[1][rightBin] = static_cast<uint8_t>(rightPeak);
  return frame;
}

}  // namespace orbelle::testing_fixtures
