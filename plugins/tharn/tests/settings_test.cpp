/*
 * Checks how settings are read from and written to an ini file: defaults for missing keys, the
 * order of the written lines, and how text turns into integers. Each test uses one temporary file,
 * filled by file() for loading or produced by saved() and read back line by line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings.h"
#include "test_files.h"

namespace tharn {
namespace {

class TharnSettings : public ::testing::Test {
 protected:
  // remove only returns false for a file that isn't there, so tests that never wrote one pass
  // through here too.
  ~TharnSettings() override { std::filesystem::remove(path_); }

  std::string file(const std::string& content) const {
    std::ofstream(path_) << content;
    // The returned copy lives until the end of the caller's full expression, so c_str() on it
    // stays valid during loadSettings.
    return path_;
  }
  // The lines of the file after saveSettings.
  std::vector<std::string> saved(const Settings& settings) const {
    // Starts from no file, so the lines read back come from saveSettings alone. Settings loaded
    // from the same path are already in memory, because the argument is evaluated before this body
    // runs.
    std::filesystem::remove(path_);
    saveSettings(path_.c_str(), settings);
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string path_ = testing_support::ownTempFile("tharn_settings_test.ini");
};

TEST_F(TharnSettings, MissingKeysReadAsTheDefaultsAndAreWrittenInOrder) {
  const std::vector<std::string> expected = {
      "[Tharn v1.1]",         "raytrace_fov=20", "brightness_min=20", "brightness_max=84",
      "morph_speed=150",      "bass_cutoff=2",   "bass_falloff=40",   "radius1=60",
      "radius2=80",           "direction_change_time=250", "starshape=100"};
  EXPECT_EQ(saved(loadSettings("/nonexistent/tharn.ini")), expected);
  // A radius1 in another section must not be picked up.
  EXPECT_EQ(saved(loadSettings(file("[Other]\nradius1=5\n").c_str())), expected);
}

TEST_F(TharnSettings, ValuesAreLeadingIntegersOfTheText) {
  const Settings s = loadSettings(file("[Tharn v1.1]\n"
                                       "raytrace_fov=  -7 degrees\n"
                                       "brightness_min=\n"
                                       "brightness_max=abc\n"
                                       "morph_speed=+33\n"
                                       "bass_cutoff=99999999999\n"
                                       "radius1=12.9\n")
                                      .c_str());
  EXPECT_EQ(s.raytraceFov, -7);
  EXPECT_EQ(s.brightnessMin, 0);  // present but empty: the text is empty, not the default
  EXPECT_EQ(s.brightnessMax, 0);
  EXPECT_EQ(s.morphSpeed, 33);
  // Too large for 32 bits: held at the maximum, not wrapped.
  EXPECT_EQ(s.bassCutoff, INT32_MAX);
  EXPECT_EQ(s.radius1, 12);
  EXPECT_EQ(s.radius2, 80);  // missing
}

}  // namespace
}  // namespace tharn
