/*
 * Runs readAndWriteBack() on a real file and checks both of its results, the returned fields and
 * the text it leaves behind. One test starts without a file and compares the whole text, then
 * reads that text again. The other gives each of the eleven keys an awkward value within a single
 * file. The fixture holds the path and removes the file after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settings.h"
#include "test_files.h"

namespace kestrin {
namespace {

class KestrinSettings : public ::testing::Test {
 protected:
  ~KestrinSettings() override { std::filesystem::remove(path_); }
  std::string file(const std::string& content) const {
    std::ofstream(path_) << content;
    return path_;
  }
  std::string text() const {
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_ = testing_support::ownTempFile("kestrin_settings_test.ini");
};

// Compared as a whole, so a new key, a changed note or another row order in table() has to be
// repeated here.
const char* const DefaultFile =
    "[Kestrin]\n"
    "dots_visible=1 (0/1)\n"
    "dots_fuzzy=0 (0/1) = {off, regular}\n"
    "sphere_visible=1 (0/1)\n"
    "sphere_numlines=0 (0-2500)\n"
    "sphere_pulse=0 (0/1)\n"
    "sphere_opaque=2 (0-2) = {clear, translucent, opaque}\n"
    "sphere_fuzzy=0 (0-2) = {off, regular, super}\n"
    "rings_red_visible=1 (0/1)\n"
    "rings_red_fuzzy=0 (0-2) = {off, regular, super}\n"
    "rings_green_visible=1 (0/1)\n"
    "rings_green_fuzzy=0 (0-2) = {off, regular, super}\n";

TEST_F(KestrinSettings, MissingFileGetsTheDefaultsWrittenWithTheirNotesAndReadsBackTheSame) {
  std::filesystem::remove(path());
  const Settings first = readAndWriteBack(path());
  EXPECT_EQ(text(), DefaultFile);
  // A Settings starts with every field at 0, so the 2 here and the 1 below show that the table's
  // defaults were applied.
  EXPECT_EQ(first.sphereOpaque, Opaque);
  EXPECT_EQ(first.dotsVisible, 1);
  // The written notes do not disturb the next reading.
  const Settings second = readAndWriteBack(path());
  EXPECT_EQ(text(), DefaultFile);
  EXPECT_EQ(second.sphereOpaque, first.sphereOpaque);
  EXPECT_EQ(second.ringsGreenVisible, first.ringsGreenVisible);
}

TEST_F(KestrinSettings, GarbageReadsAsLeadingIntegersLimitedToEachRange) {
  struct Case {
    const char* key;
    const char* text;
    int32_t Settings::*field;
    int32_t expected;
  };
  // Text without a number reads as 0, not as the default 1, which is for an absent or empty value.
  // The sphere_opaque row expects 1 where the default is 2, so it shows that the number is taken
  // and the note behind it ignored. A number is read first and limited afterwards: 7 becomes 2 for
  // a splat, -4 becomes 0 for a switch.
  const Case cases[] = {
      {"dots_visible", "abc", &Settings::dotsVisible, 0},
      {"dots_fuzzy", "2", &Settings::dotsFuzzy, 1},
      {"sphere_visible", "", &Settings::sphereVisible, 1},  // empty: the default
      {"sphere_numlines", "99999999999", &Settings::sphereNumlines, 2500},
      {"sphere_pulse", "-4", &Settings::spherePulse, 0},
      {"sphere_opaque", "1 (0-2) = {clear, translucent, opaque}", &Settings::sphereOpaque, 1},
      {"sphere_fuzzy", "7", &Settings::sphereFuzzy, 2},
      {"rings_red_visible", "2", &Settings::ringsRedVisible, 1},
      {"rings_red_fuzzy", "-2147483648", &Settings::ringsRedFuzzy, 0},
      {"rings_green_visible", "1e9", &Settings::ringsGreenVisible, 1},
      {"rings_green_fuzzy", "2.9", &Settings::ringsGreenFuzzy, 2},
  };
  std::string content = "[Kestrin]\n";
  for (const Case& c : cases) content += std::string(c.key) + "=" + c.text + "\n";
  const Settings settings = readAndWriteBack(file(content));
  for (const Case& c : cases) EXPECT_EQ(settings.*c.field, c.expected) << c.key << "=" << c.text;
  // The limited value goes back into the file, not the digits that were read.
  EXPECT_NE(text().find("sphere_numlines=2500 (0-2500)\n"), std::string::npos) << text();
}

}  // namespace
}  // namespace kestrin
