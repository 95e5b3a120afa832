#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/profile.h"

namespace fs = std::filesystem;
namespace profile = platform::profile;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("kelvara-profile-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = (folder / "settings.ini").string();
  }
  void TearDown() override { fs::remove_all(folder); }

  void writeFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string readFile() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder;
  std::string file;
};

TEST_F(ProfileTest, ReadsWithWindowsRules) {
  writeFile(
      "; comment\n"
      "[Settings]\n"
      "Name = Grambel Plugin  \n"
      "Quoted=\"  padded \"\n"
      "Empty=\n"
      "Number=42abc\n"
      "Negative=-7\n"
      "Hex=0x1F\n"
      "Text=abc\n"
      "Sentinel=9999\n"
      "[Other]\n"
      "Name=other\n");
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    const char* expected;
  };
  const Case cases[] = {
      {"Settings", "Name", "-", "Grambel Plugin"},
      {"settings", "NAME", "-", "Grambel Plugin"},
      {"Settings", "Quoted", "-", "  padded "},
      {"Settings", "Empty", "-", ""},
      {"Settings", "Missing", "fallback", "fallback"},
      {"Missing", "Name", "fallback", "fallback"},
      {"Other", "name", "-", "other"},
      {"Settings", "Sentinel", "9999", "9999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profile::readString(file, c.section, c.key, c.fallback), c.expected)
        << c.section << "/" << c.key;
  }
  struct IntCase {
    const char* key;
    int fallback;
    int expected;
  };
  const IntCase ints[] = {{"Number", 5, 42}, {"Negative", 5, -7}, {"Hex", 5, 31},
                          {"Text", 5, 0},    {"Empty", 5, 5},     {"Missing", 5, 5}};
  for (const auto& c : ints) {
    EXPECT_EQ(profile::readInt(file, "Settings", c.key, c.fallback), c.expected) << c.key;
  }
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(profile::readString(file, "S", "K", "dflt"), "dflt");
  EXPECT_EQ(profile::readInt(file, "S", "K", -3), -3);
}

TEST_F(ProfileTest, WriteKeepsOtherLinesAndReplacesInPlace) {
  writeFile(
      "# kept comment\n"
      "[First]\n"
      "Alpha=1\n"
      "beta = old value\n"
      "\n"
      "[Second]\n"
      "Gamma=3\n");
  ASSERT_TRUE(profile::writeString(file, "first", "BETA", "new value with spaces"));
  ASSERT_TRUE(profile::writeString(file, "First", "Delta", "4"));
  ASSERT_TRUE(profile::writeString(file, "Third", "Epsilon", "5"));
  EXPECT_EQ(readFile(),
            "# kept comment\n"
            "[First]\n"
            "Alpha=1\n"
            "BETA=new value with spaces\n"
            "Delta=4\n"
            "\n"
            "[Second]\n"
            "Gamma=3\n"
            "\n"
            "[Third]\n"
            "Epsilon=5\n");
  EXPECT_EQ(profile::readString(file, "FIRST", "beta", ""), "new value with spaces");

  ASSERT_TRUE(profile::deleteKey(file, "First", "alpha"));
  EXPECT_EQ(profile::readString(file, "First", "Alpha", "gone"), "gone");
  EXPECT_EQ(profile::readInt(file, "Second", "Gamma", 0), 3);
}

TEST_F(ProfileTest, WriteCreatesFileAcceptsBackslashesAndLeavesNoTemporaryFiles) {
  std::string windowsStyle = file;
  std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
  ASSERT_TRUE(profile::writeString(windowsStyle, "Settings", "Key", "value"));
  EXPECT_EQ(readFile(), "[Settings]\nKey=value\n");
  EXPECT_EQ(profile::readString(windowsStyle, "settings", "key", ""), "value");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1) << "only the settings file itself";
}

TEST_F(ProfileTest, CrlfFilesStayCrlfAndUnwritableFolderFails) {
  writeFile("[S]\r\nA=1\r\n");
  ASSERT_TRUE(profile::writeString(file, "S", "B", "2"));
  EXPECT_EQ(readFile(), "[S]\r\nA=1\r\nB=2\r\n");
  EXPECT_EQ(profile::readInt(file, "S", "A", 0), 1);
  EXPECT_FALSE(profile::writeString((folder / "no-such-folder" / "x.ini").string(), "S", "K", "v"));
}

}  // namespace
