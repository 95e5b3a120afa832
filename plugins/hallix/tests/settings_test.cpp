/*
 * Checks loading and saving together: a file is loaded, the result is saved to a second file, and
 * the lines of that file are compared. Values are therefore judged by their written text and not
 * by reading the struct's fields. One test covers the defaults and the other covers malformed or
 * out-of-range text; both also pin the order of the keys.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings.h"

namespace hallix {
namespace {

// Written out by hand and not taken from the code under test, so that a reordered or renamed key
// shows up as a failure.
const std::vector<std::string> KeysInOrder = {
    "LeftLineColorR", "LeftLineColorG", "LeftLineColorB",
    "LeftFilledLineColorR", "LeftFilledLineColorG", "LeftFilledLineColorB",
    "RightLineColorR", "RightLineColorG", "RightLineColorB",
    "RightFilledLineColorR", "RightFilledLineColorG", "RightFilledLineColorB",
    "LeftFilledLines", "RightFilledLines", "LeftCSEnabled", "RightCSEnabled",
    "CS_move_around", "CS_use_cycled",
    "LeftCircleScopeR", "LeftCircleScopeG", "LeftCircleScopeB",
    "RightCircleScopeR", "RightCircleScopeG", "RightCircleScopeB"};

class HallixSettings : public ::testing::Test {
 protected:
  HallixSettings() {
    char pattern[] = "/tmp/hallix_test_XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~HallixSettings() override { std::filesystem::remove_all(folder_); }

  std::string file(const std::string& content) const {
    const std::string path = folder_ + "/settings.ini";
    // The temporary stream is destroyed at the end of this statement, so the content is flushed
    // before the path is returned.
    std::ofstream(path) << content;
    return path;
  }
  // key=value lines of a written file, in order, without the section line.
  std::vector<std::string> writtenLines(const Settings& settings) const {
    const std::string path = folder_ + "/written.ini";
    // Removes the result of an earlier save, so the lines can only come from this one; a file that
    // does not exist is no error here.
    std::filesystem::remove(path);
    saveSettings(path.c_str(), settings);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) if (line.find('=') != std::string::npos) lines.push_back(line);
    return lines;
  }

 private:
  std::string folder_;
};

TEST_F(HallixSettings, MissingFileGivesTheDefaultsWrittenInTableOrder) {
  // The folder is not expected to exist, so every field has to come from its default.
  const Settings settings = loadSettings((std::string("/nonexistent/hallix.ini")).c_str());
  const std::vector<std::string> expected = {
      "LeftLineColorR=250", "LeftLineColorG=255", "LeftLineColorB=250",
      "LeftFilledLineColorR=37", "LeftFilledLineColorG=223", "LeftFilledLineColorB=32",
      "RightLineColorR=255", "RightLineColorG=255", "RightLineColorB=245",
      "RightFilledLineColorR=209", "RightFilledLineColorG=219", "RightFilledLineColorB=21",
      "LeftFilledLines=1", "RightFilledLines=1", "LeftCSEnabled=1", "RightCSEnabled=1",
      "CS_move_around=1", "CS_use_cycled=1",
      "LeftCircleScopeR=0", "LeftCircleScopeG=0", "LeftCircleScopeB=255",
      "RightCircleScopeR=0", "RightCircleScopeG=0", "RightCircleScopeB=255"};
  // Comparing whole vectors checks the number of lines, their order and their text at once.
  EXPECT_EQ(writtenLines(settings), expected);
}

TEST_F(HallixSettings, GarbageGivesLimitsAndLeadingIntegers) {
  struct Case {
    const char* key;
    const char* text;
    int expected;
  };
  // Text without leading digits gives 0, not the default: "abc" turns LeftLineColorB into 0
  // although its default is 250. The eleven-digit values do not fit 32 bits and still have to end
  // at the nearer limit.
  const Case cases[] = {
      {"LeftLineColorR", "300", 255},       {"LeftLineColorG", "-5", 0},
      {"LeftLineColorB", "abc", 0},         {"RightFilledLineColorB", "12abc", 12},
      {"RightLineColorR", "99999999999", 255}, {"LeftCircleScopeG", "-99999999999", 0},
      {"RightCircleScopeB", "", 0},
      // Switches are kept as read; only 1 turns a feature on.
      {"LeftFilledLines", "2", 2},          {"CS_move_around", "2", 2},
      {"CS_use_cycled", "-7", -7},          {"RightCSEnabled", "x", 0},
  };
  std::string content = "[Hallix]\n";
  // The keys go in by case order, which differs from the table's, so the order check at the end
  // cannot pass by merely echoing the input.
  for (const Case& c : cases) content += std::string(c.key) + "=" + c.text + "\n";
  const Settings settings = loadSettings(file(content).c_str());
  const std::vector<std::string> lines = writtenLines(settings);
  // The input names 11 keys but all 24 must be written. Stopping here on a mismatch also keeps the
  // index into KeysInOrder within range below.
  ASSERT_EQ(lines.size(), KeysInOrder.size());
  for (const Case& c : cases) {
    const std::string wanted = std::string(c.key) + "=" + std::to_string(c.expected);
    // Whole lines are compared, so an expected "=2" is not satisfied by a line ending in "=25".
    EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end())
        << c.key << "=" << c.text << " should become " << c.expected;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, lines[i].find('=')), KeysInOrder[i]);
  }
}

}  // namespace
}  // namespace hallix
