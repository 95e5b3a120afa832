/*
 * Checks loading and saving against real files in a temporary folder. The first test feeds DotDiv
 * texts through loadSettings and looks at the value and the absent mark. The second follows that
 * mark into saveSettings, where it decides whether the key is written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "settings.h"

namespace mirrowen {
namespace {

class MirrowenSettings : public ::testing::Test {
 protected:
  MirrowenSettings() {
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/mirrowen_settings_XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = folder_ + "/plugins.ini";
  }
  ~MirrowenSettings() override { std::filesystem::remove_all(folder_); }

  // Replaces the file's content. The temporary stream closes at the end of its statement, so the
  // text is on disk before the path is returned.
  const char* file(const std::string& content) const {
    std::ofstream(path_) << content;
    return path_.c_str();
  }
  // Keeps the key lines and drops the section heading.
  std::vector<std::string> lines() const {
    std::ifstream in(path_);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
      if (line.find('=') != std::string::npos) result.push_back(line);
    return result;
  }

  std::string folder_, path_;
};

TEST_F(MirrowenSettings, DotDivIsLimitedAndNineNinesMeansAbsent) {
  struct Case {
    const char* text;
    int32_t dotDiv;
    bool absent;
  };
  // The leading number counts and is then limited to 1..1000: "abc" and an empty text read as 0
  // and rise to 1, "12x" gives 12. The marker must match exactly, so 99999 is merely limited to
  // 1000.
  const Case cases[] = {{"250", 250, false}, {"0", 1, false},     {"-7", 1, false},  {"5000", 1000, false},
                        {"abc", 1, false},   {"", 1, false},      {"12x", 12, false}, {"9999", 100, true},
                        {"99999", 1000, false}};
  for (const Case& c : cases) {
    const Settings settings = loadSettings(file(std::string("[Mirrowen]\nDotDiv=") + c.text + "\n"));
    EXPECT_EQ(settings.dotDiv, c.dotDiv) << '"' << c.text << '"';
    EXPECT_EQ(settings.absent.any(), c.absent) << '"' << c.text << '"';
  }
  EXPECT_EQ(Settings{}.dotDiv, 150) << "before any settings are read";
  const Settings missing = loadSettings("/nonexistent/folder/plugins.ini");
  EXPECT_EQ(missing.dotDiv, 100);
  EXPECT_TRUE(missing.absent.any());
}

TEST_F(MirrowenSettings, SaveWritesDotDivOnlyWhenItWasAbsent) {
  std::filesystem::remove(path_);
  // The load runs first and finds no file, which marks DotDiv absent; the save then creates the
  // file with all three keys.
  saveSettings(path_.c_str(), loadSettings(path_.c_str()));
  const std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], "DotDiv=100");
  EXPECT_EQ(written[1], "Version=1.10");
  EXPECT_EQ(written[2].substr(0, 7), "Author=");

  Settings present = loadSettings(file("[Mirrowen]\nDotDiv=5000\n[Other]\nKey=kept\n"));
  EXPECT_EQ(present.dotDiv, 1000);
  saveSettings(path_.c_str(), present);
  // Limiting a value does not mark it absent, so the file keeps 5000 while memory holds 1000.
  EXPECT_EQ(platform::profile::readString(path_, "Mirrowen", "DotDiv", ""), "5000") << "present: not rewritten";
  EXPECT_EQ(platform::profile::readString(path_, "Mirrowen", "Version", ""), "1.10");
  EXPECT_EQ(platform::profile::readString(path_, "Other", "Key", ""), "kept");
}

}  // namespace
}  // namespace mirrowen
