// Checks every plug-in library against the contract: it exports only its entry points, and it
// draws inside the picture at every size and pitch, whatever the audio.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "plugin_harness.h"

namespace {

std::string pluginPath;  // from the command line

using testing_support::Picture;
using testing_support::PluginLibrary;

std::set<std::string> definedDynamicSymbols(const std::string& file) {
  const std::string command = "nm -D --defined-only '" + file + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::set<std::string> names;
  char line[1024];
  while (pipe && std::fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) names.insert(name.substr(0, name.find('@')));
  }
  return names;
}

// Audio that plug-ins meet: silence, the loudest possible bytes, a moderate sine, noise.
std::vector<FrameData> testFrames() {
  std::vector<FrameData> frames;
  frames.push_back(testing_support::silentFrame(0));
  FrameData loudest = testing_support::silentFrame(33);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < WaveformSamples; ++i) loudest.waveform[c][i] = i % 2 ? 127 : -128;
    std::memset(loudest.spectrum[c], 255, SpectrumBins);
  }
  frames.push_back(loudest);
  frames.push_back(testing_support::sineFrame(66, 3, 90, 120));
  FrameData noise = testing_support::silentFrame(99);
  uint32_t state = 12345;
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < WaveformSamples; ++i) noise.waveform[c][i] = static_cast<int8_t>((state = state * 1103515245u + 12345u) >> 24);
    for (int i = 0; i < SpectrumBins; ++i) noise.spectrum[c][i] = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  }
  frames.push_back(noise);
  frames.push_back(testing_support::silentFrame(5));  // time going backwards
  return frames;
}

// Loud input of `count` frames, 33 ms apart: random waveform and spectrum bytes, then every
// spectrum byte at its loudest under a full-scale sine sweep. Halfway the milliseconds go back
// to near zero, as after a restart of the engine's clock.
std::vector<FrameData> loudFrames(int count) {
  std::vector<FrameData> frames;
  uint32_t state = 2024;
  const auto randomByte = [&state] { return static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24); };
  for (int i = 0; i < count; ++i) {
    const uint32_t milliseconds = 33u * static_cast<uint32_t>(i < count / 2 ? 1000 + i : i - count / 2);
    FrameData frame = testing_support::silentFrame(milliseconds);
    if (i < count / 3) {
      for (int c = 0; c < AudioChannels; ++c) {
        for (int k = 0; k < WaveformSamples; ++k) frame.waveform[c][k] = static_cast<int8_t>(randomByte());
        for (int k = 0; k < SpectrumBins; ++k) frame.spectrum[c][k] = randomByte();
      }
    } else {
      // From 1 to 64 periods over the 512 samples.
      const double sweep = double(i - count / 3) / (count - count / 3);
      frame = testing_support::sineFrame(milliseconds, 1 + 63 * sweep, 127, 255);
    }
    frames.push_back(frame);
  }
  return frames;
}

TEST(PluginConformance, ExportsOnlyItsEntryPoints) {
  const auto symbols = definedDynamicSymbols(pluginPath);
  ASSERT_TRUE(symbols.count("QueryModule")) << pluginPath;
  for (const auto& name : symbols) {
    EXPECT_TRUE(name == "QueryModule" || name == "TavrixAPI") << "also exported: " << name;
  }
}

TEST(PluginConformance, DescriptorIsUsable) {
  PluginLibrary library(pluginPath);
  const PluginDescriptor& d = library.descriptor();
  EXPECT_LE(d.version, 3u);
  ASSERT_NE(d.name, nullptr);
  EXPECT_GT(std::strlen(d.name), 0u);
  EXPECT_NE(d.render, nullptr);
  EXPECT_EQ(d.requiredData & ~static_cast<uint32_t>(RequiredDataMask), 0u);
}

// The contract promises render non-null pointers, 0 <= width <= pitch and height >= 0; a host
// that breaks the promise gets 0 and an untouched buffer, never a crash. An empty picture is
// drawn by writing nothing.
TEST(PluginConformance, RefusesArgumentsOutsideThePromise) {
  PluginLibrary library(pluginPath);
  PluginDescriptor& plugin = library.descriptor();
  if (plugin.loadSettings) plugin.loadSettings("/nonexistent/kelvara-conformance.ini");
  if (plugin.initialise) plugin.initialise();
  FrameData frame = testing_support::sineFrame(0, 3, 90, 120);
  Picture picture(8, 6, 8);
  struct Case {
    const char* what;
    uint32_t* pixels;
    int32_t width, height, pitch;
    FrameData* data;
  };
  const Case cases[] = {
      {"null pixels", nullptr, 8, 6, 8, &frame},
      {"null frame data", picture.pixels(), 8, 6, 8, nullptr},
      {"negative width", picture.pixels(), -8, 6, 8, &frame},
      {"negative height", picture.pixels(), 8, -6, 8, &frame},
      {"pitch below width", picture.pixels(), 8, 6, 7, &frame},
  };
  const std::vector<uint32_t> before = picture.visible();
  for (const Case& c : cases) {
    EXPECT_EQ(plugin.render(c.pixels, c.width, c.height, c.pitch, c.data), 0) << c.what;
    EXPECT_EQ(picture.visible(), before) << c.what;
    EXPECT_TRUE(picture.outsideUntouched()) << c.what;
  }
  for (const auto& [width, height] : {std::pair{0, 6}, std::pair{8, 0}, std::pair{0, 0}}) {
    plugin.render(picture.pixels(), width, height, 8, &frame);
    EXPECT_EQ(picture.visible(), before) << "empty picture " << width << "x" << height;
    EXPECT_TRUE(picture.outsideUntouched()) << "empty picture " << width << "x" << height;
  }
  if (plugin.version >= 1 && plugin.deinitialise) plugin.deinitialise();
}

TEST(PluginConformance, DrawsOnlyInsideThePictureAtAnySize) {
  struct Size {
    int width, height, pitch;
  };
  const Size sizes[] = {{1, 1, 1},     {1, 1, 9},     {3, 2, 3},       {3, 2, 8},
                        {2, 7, 5},     {17, 9, 29},   {64, 48, 64},    {300, 200, 333},
                        {1920, 1080, 1936}, {3840, 2160, 3840}};
  const auto frames = testFrames();
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("kelvara-conformance-" + std::to_string(getpid()) + ".ini")).string();
  for (const auto& size : sizes) {
    // A fresh library for every size: plug-ins size their tables on the first frame.
    PluginLibrary library(pluginPath);
    PluginDescriptor& plugin = library.descriptor();
    if (plugin.loadSettings) plugin.loadSettings(settings.c_str());
    if (plugin.initialise) plugin.initialise();
    Picture picture(size.width, size.height, size.pitch);
    const bool large = size.width >= 1920;
    for (size_t i = 0; i < (large ? 2 : frames.size()); ++i) {
      FrameData frame = frames[large ? i + 1 : i];
      picture.render(plugin, frame);
      ASSERT_TRUE(picture.outsideUntouched())
          << size.width << "x" << size.height << " pitch " << size.pitch << ", frame " << i;
    }
    if (plugin.version >= 1 && plugin.deinitialise) plugin.deinitialise();
  }
  std::filesystem::remove(settings);
}

// A few hundred loud frames at the large sizes, where sums of many loud bytes and counts that
// grow with the picture's area leave the 32-bit range first. Under the sanitizers any overflow
// or stray access stops the test; fewer frames at 4K keep its cost in check.
constexpr int LoudFramesHd = 200, LoudFrames4k = 60;

TEST(PluginConformance, WithstandsLoudInputAtLargeSizes) {
  struct Size {
    int width, height, pitch, frames;
  };
  const Size sizes[] = {{1920, 1080, 1936, LoudFramesHd}, {3840, 2160, 3840, LoudFrames4k}};
  for (const auto& size : sizes) {
    PluginLibrary library(pluginPath);
    PluginDescriptor& plugin = library.descriptor();
    if (plugin.loadSettings) plugin.loadSettings("/nonexistent/kelvara-conformance.ini");
    if (plugin.initialise) plugin.initialise();
    Picture picture(size.width, size.height, size.pitch);
    for (FrameData frame : loudFrames(size.frames)) picture.render(plugin, frame);
    // Checked once at the end: a stray write leaves the sentinel changed for good.
    EXPECT_TRUE(picture.outsideUntouched()) << size.width << "x" << size.height << " pitch " << size.pitch;
    if (plugin.version >= 1 && plugin.deinitialise) plugin.deinitialise();
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: plugin_conformance_tests PLUGIN-FILE\n");
    return 2;
  }
  pluginPath = std::filesystem::absolute(argv[1]).string();
  // The engine makes the plug-in's folder current before it creates the plug-in, so the pictures
  // and data beside it are found: test it the same way.
  std::filesystem::current_path(std::filesystem::path(pluginPath).parent_path());
  return RUN_ALL_TESTS();
}
