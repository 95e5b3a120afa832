/*
 * Checks the settings loader and saver against real ini files in a temporary folder made anew for
 * every test. Texts go in through file(), whose path feeds loadSettings; results are judged on the
 * returned Settings and, after saveSettings, on what read() and lines() find on disk. The absent
 * set filled by loading links the two halves, since it decides which keys a save writes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "settings.h"

namespace dunmarra {
namespace {

constexpr const char* Section = "Dunmarra - Orvick's Version";

class DunmarraSettings : public ::testing::Test {
 protected:
  DunmarraSettings() {
    char pattern[] = "/tmp/dunmarra_settings_XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = folder_ + "/plugins.ini";
  }
  ~DunmarraSettings() override { std::filesystem::remove_all(folder_); }

  const char* file(const std::string& content) const {
    // The temporary stream is destroyed at the semicolon, which flushes and closes it, so the text
    // is on disk before the path is handed out.
    std::ofstream(path_) << content;
    return path_.c_str();
  }
  std::string read(const char* key) const { return platform::profile::readString(path_, Section, key, "<none>"); }
  // key=value lines of the file, in order.
  std::vector<std::string> lines() const {
    std::ifstream in(path_);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
      if (line.find('=') != std::string::npos) result.push_back(line);
    return result;
  }

  std::string folder_, path_;
};

TEST_F(DunmarraSettings, StoredTextsReadAsZeroOrOne) {
  struct Case {
    const char* text;
    int32_t value;
    bool absent;
  };
  // Leading digits count, so "1x" gives 1, and results are limited to 0..1, so "-5" gives 0. 9999
  // marks a key as absent, but only as that exact text between blanks: "09999" is an ordinary
  // value and reads 1.
  const Case cases[] = {{"0", 0, false},   {"1", 1, false},   {"2", 1, false},  {"abc", 0, false},
                        {"-5", 0, false},  {"", 0, false},    {"1x", 1, false}, {"99999999999", 1, false},
                        {"9999", 1, true}, {"09999", 1, false}, {" 9999 ", 1, true}};
  for (const Case& c : cases) {
    // WaterMarra's default is 0, so an absent WaterMarra reads 0.
    const Settings settings = loadSettings(file(std::string("[") + Section + "]\nToneDown=" + c.text +
                                                "\nFlyer=" + c.text + "\nWaterMarra=" + c.text + "\n"));
    EXPECT_EQ(settings.toneDown, c.value) << '"' << c.text << '"';
    EXPECT_EQ(settings.flyer, c.value) << '"' << c.text << '"';
    EXPECT_EQ(settings.waterMarra, c.absent ? 0 : c.value) << '"' << c.text << '"';
    EXPECT_EQ(settings.absent.count(), c.absent ? 3u : 0u) << '"' << c.text << '"';
  }
}

TEST_F(DunmarraSettings, SaveWritesVersionAuthorAndOnlyTheKeysThatWereAbsent) {
  Settings settings = loadSettings(file(std::string("[Other]\nKey=kept\n[") + Section +
                                        "]\nFlyer=abc\nWaterMarra=9999\n"));
  EXPECT_EQ(settings.toneDown, 1);   // missing
  EXPECT_EQ(settings.flyer, 0);      // present, "abc"
  EXPECT_EQ(settings.waterMarra, 0);  // "9999": absent
  // This and the next value differ from what loading gave, so the texts read back must come from
  // the struct, not from the defaults.
  settings.toneDown = 0;
  settings.waterMarra = 1;
  settings.flyer = 1;
  saveSettings(path_.c_str(), settings);
  EXPECT_EQ(read("Version"), "2.00");
  EXPECT_FALSE(read("Author").empty());
  EXPECT_EQ(read("ToneDown"), "0");
  EXPECT_EQ(read("WaterMarra"), "1");
  EXPECT_EQ(read("Flyer"), "abc") << "a key that was present is not rewritten";
  EXPECT_EQ(platform::profile::readString(path_, "Other", "Key", ""), "kept");

  // From nothing: Version, Author, then every key in order.
  std::filesystem::remove(path_);
  // Loading a file that does not exist marks all three keys absent, so the save writes each with
  // its default.
  saveSettings(path_.c_str(), loadSettings(path_.c_str()));
  const std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[0], "Version=2.00");
  EXPECT_EQ(written[1].substr(0, 7), "Author=");
  EXPECT_EQ(written[2], "ToneDown=1");
  EXPECT_EQ(written[3], "Flyer=1");
  EXPECT_EQ(written[4], "WaterMarra=0");

  // Saved without a load (nothing marked absent): only the two texts.
  std::filesystem::remove(path_);
  saveSettings(path_.c_str(), Settings{});
  EXPECT_EQ(lines().size(), 2u);
}

}  // namespace
}  // namespace dunmarra
