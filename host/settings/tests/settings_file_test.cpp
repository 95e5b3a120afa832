/*
 * Checks integer parsing, batched INI writes and the location of the settings file against real
 * files in temporary folders. The write tests each get a folder of their own, prepare what is at
 * the path, queue writes and call commit(), then compare the resulting bytes or what was left
 * untouched. Some also count the folder's entries, which exposes a leftover working copy. The path
 * test changes the process environment and restores it before it ends.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TEST(SettingsFile, IntegersFollowTheFormLibraryRule) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // An empty value means that readInteger() returns its fallback. Decimal text must fit a signed
  // 32-bit integer, so 2147483648 is refused, but hexadecimal may fill all 32 bits and 0xFFFFFFFF
  // wraps to -1.
  const Case cases[] = {
      {"0", 0},           {"17", 17},          {"-3", -3},         {"+5", 5},
      {"2147483647", 2147483647},              {"-2147483648", INT32_MIN},
      {"2147483648", {}}, {"99999999999", {}}, {"12abc", {}},      {"abc", {}},
      {"", {}},           {"-", {}},           {"0x1F", 31},       {"$ff", 255},
      {"0xFFFFFFFF", -1}, {"0x100000000", {}}, {"1.5", {}},        {"--1", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::parseSettingsInteger(c.text), c.value) << '"' << c.text << '"';
}

class SettingsFileWrite : public ::testing::Test {
 protected:
  SettingsFileWrite() {
    std::string pattern = (fs::temp_directory_path() / "kelvara-ini-XXXXXX").string();
    // mkdtemp() replaces the X characters inside the buffer it is given, so the pattern has to be
    // a writable string.
    folder_ = mkdtemp(pattern.data());
  }
  ~SettingsFileWrite() override { fs::remove_all(folder_); }
  std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }
  // Counts hidden entries too, so a working copy is noticed whatever its name.
  size_t entries() { return std::distance(fs::directory_iterator(folder_), {}); }
  fs::path folder_;
};

TEST_F(SettingsFileWrite, CommitAppliesAllWritesTogether) {
  const fs::path path = folder_ / "ssKelvara.ini";
  std::ofstream(path) << "[Settings]\nUse WASAPI=1\n";
  host::SettingsFile file(path.string());
  file.writeString("ActivePlugin", "Grambel");
  file.writeBool("Use WASAPI", false);
  file.writeInteger("Display number", -1);
  EXPECT_EQ(read(path), "[Settings]\nUse WASAPI=1\n") << "nothing written before commit";
  ASSERT_TRUE(file.commit());
  // The existing key changes in place; the new ones are appended in the order they were written.
  EXPECT_EQ(read(path), "[Settings]\nUse WASAPI=0\nActivePlugin=Grambel\nDisplay number=-1\n");
  // The fallbacks here and below differ from the stored values, so a failed read cannot pass as a
  // correct one.
  EXPECT_EQ(file.readInteger("Display number", 5), -1);
  EXPECT_FALSE(file.readBool("Use WASAPI", true));
  EXPECT_EQ(entries(), 1u) << "no working copy left behind";
}

// A save that cannot finish leaves the old file as it was and no working copy.
TEST_F(SettingsFileWrite, FailedCommitKeepsTheOldFile) {
  const fs::path blocked = folder_ / "ssKelvara.ini";
  fs::create_directories(blocked / "occupied");  // a folder where the file should go
  host::SettingsFile file(blocked.string());
  file.writeString("ActivePlugin", "Grambel");
  EXPECT_FALSE(file.commit());
  EXPECT_TRUE(fs::is_directory(blocked / "occupied"));
  EXPECT_EQ(entries(), 1u);

  // commit() does not create missing folders; settingsFilePath() does that for the real location.
  host::SettingsFile missing((folder_ / "no such folder" / "ssKelvara.ini").string());
  missing.writeString("ActivePlugin", "Grambel");
  EXPECT_FALSE(missing.commit());
}

// A file written by an editor that puts a byte-order mark first, with a mode the user chose:
// the section is found, updated in place (no second one), and the mark and mode are kept.
TEST_F(SettingsFileWrite, ByteOrderMarkAndModeSurviveASave) {
  const fs::path path = folder_ / "ssKelvara.ini";
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF[Settings]\nActivePlugin=Grambel\n";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  host::SettingsFile file(path.string());
  // The mark stands directly before "[Settings]". If it were taken as part of the line, the
  // section would not be found and "-" would come back.
  EXPECT_EQ(file.readString("ActivePlugin", "-"), "Grambel");
  file.writeString("ActivePlugin", "Brellow");
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(read(path), "\xEF\xBB\xBF[Settings]\nActivePlugin=Brellow\n");
  // The rename puts a new file at the path, so the old mode survives only if it is carried over to
  // the copy.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, static_cast<fs::perms>(0644));
}

// What failed reaches the caller, naming the file.
TEST_F(SettingsFileWrite, FailedCommitSaysWhy) {
  const fs::path path = folder_ / "ssKelvara.ini";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  host::SettingsFile file(path.string());
  EXPECT_EQ(file.readProblem(), path.string() + " is not a regular file");
  file.writeString("ActivePlugin", "Grambel");
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(file.error(), path.string() + " is not a regular file");
  // The pipe must still be there: a refused commit may not replace it with a regular file.
  EXPECT_TRUE(fs::is_fifo(path));
}

TEST(SettingsFilePath, LivesInTheVendorFolderOfTheConfigHome) {
  std::string pattern = (fs::temp_directory_path() / "kelvara-home-XXXXXX").string();
  const std::string home = mkdtemp(pattern.data());
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv() may invalidate the pointer that getenv() returned. The pointer itself
  // is only tested for null later, to tell an unset variable from an empty one.
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  EXPECT_EQ(host::settingsFilePath(), home + "/Vantrel/Kelvara/ssKelvara.ini");
  EXPECT_TRUE(fs::is_directory(home + "/Vantrel/Kelvara"));
  if (saved) {
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  fs::remove_all(home);
}

}  // namespace
