// The shuffle's keys in the settings file: defaults, clamping, and ticked names of any bytes.
#include "settings/shuffle_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using host::ShuffleSettings;

// Gives each test a new folder of its own holding one settings file path, and removes the folder
// with everything in it afterwards, so no test sees what another stored. The file does not exist
// until a test calls write() or commits a SettingsFile.
class ShuffleSettingsFile : public ::testing::Test {
 protected:
  ShuffleSettingsFile() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // rather than a literal.
    std::string pattern = (fs::temp_directory_path() / "kelvara-shuffle-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    path_ = (fs::path(folder_) / "ssKelvara.ini").string();
  }
  ~ShuffleSettingsFile() override { fs::remove_all(folder_); }
  // The stream is a temporary that closes at the end of the statement, so the content is in the
  // file before the next line reads it. Earlier content is replaced, which lets loops reuse one
  // path.
  void write(const std::string& content) const { std::ofstream(path_, std::ios::binary) << content; }
  std::string folder_, path_;
};

TEST_F(ShuffleSettingsFile, MissingKeysGiveTheChosenPluginAllTheTime) {
  for (const char* content : {"", "[Settings]\nActivePlugin=Grambel\n"}) {
    write(content);
    const ShuffleSettings settings = host::readShuffleSettings(host::SettingsFile(path_));
    EXPECT_FALSE(settings.changePlugin) << content;
    EXPECT_EQ(settings.everyMinutes, 5) << content;
    EXPECT_FALSE(settings.amongTicked) << content;
    EXPECT_TRUE(settings.ticked.empty()) << content;
  }
}

TEST_F(ShuffleSettingsFile, MinutesAreKeptWithinOneToSixty) {
  struct Case {
    const char* stored;
    int minutes;
  };
  // Numbers outside the range move to the nearer end: -4 gives 1 and 61 gives 60. Text that is no
  // number, or empty, gives the default of 5 instead.
  const Case cases[] = {{"1", 1},   {"60", 60}, {"17", 17},        {"0", 1},  {"-4", 1},
                        {"61", 60}, {"2147483647", 60},            {"abc", 5}, {"", 5}};
  for (const Case& c : cases) {
    write(std::string("[Settings]\nChange every minutes=") + c.stored + "\n");
    EXPECT_EQ(host::readShuffleSettings(host::SettingsFile(path_)).everyMinutes, c.minutes)
        << '"' << c.stored << '"';
  }
}

TEST_F(ShuffleSettingsFile, EverythingSurvivesASaveAndALoad) {
  // Starts with a key the shuffle does not own, so the last check can show that saving leaves it
  // in place.
  write("[Settings]\nActivePlugin=Grambel\n");
  ShuffleSettings stored;
  stored.changePlugin = true;
  stored.everyMinutes = 12;
  stored.amongTicked = true;
  stored.ticked = {
      "Sonique Plugins/Quenby.svp",
      "Sonique Plugins/a|b.svp",           // the separator
      "Sonique Plugins/100%.svp",          // the escape
      "Sonique Plugins/%41.svp",           // what looks like an escape
      " leading and trailing ",            // spaces the reader would trim
      "\"quoted\"",                        // quotes the reader would take off
      "'single'",
      "line\nbreak\r\ttab",                // bytes a line cannot hold
      "semi;colon=equals[bracket]",
      "Ünïcödé/プラグイン.svp",
  };
  host::SettingsFile file(path_);
  host::writeShuffleSettings(file, stored);
  ASSERT_TRUE(file.commit()) << file.error();
  // Reads through a new SettingsFile, so the values come from the committed file and not from the
  // object that wrote them.
  const ShuffleSettings loaded = host::readShuffleSettings(host::SettingsFile(path_));
  EXPECT_TRUE(loaded.changePlugin);
  EXPECT_EQ(loaded.everyMinutes, 12);
  EXPECT_TRUE(loaded.amongTicked);
  EXPECT_EQ(loaded.ticked, stored.ticked);
  EXPECT_EQ(host::SettingsFile(path_).readString("ActivePlugin", ""), "Grambel") << "the rest is kept";
}

TEST(PluginList, HandEditedTextsDecodeSensibly) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", {}},
      {"a.svp", {"a.svp"}},
      {"a.svp|b.svp", {"a.svp", "b.svp"}},
      {"|a.svp||b.svp|", {"a.svp", "b.svp"}},    // empty names are left out
      {"a%20b", {"a b"}},
      {"a%7cb", {"a|b"}},                         // either case of hex digit
      {"100%", {"100%"}},                         // a '%' without two digits stands for itself
      {"%4", {"%4"}},
      {"%zz", {"%zz"}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::decodePluginList(c.text), c.names) << c.text;
  // Encoding drops the empty name, as decoding does, and writes upper-case hex digits: the space
  // becomes %20 and the separator inside a name %7C, so the only bare '|' left stands between
  // names.
  EXPECT_EQ(host::encodePluginList({"a b", "", "c|d"}), "a%20b|c%7Cd");
}

TEST(PluginList, FilesAreNamedRelativeToThePluginRoot) {
  EXPECT_EQ(host::relativeToRoot("/opt/k/Plugins/", "/opt/k/Plugins/Sonique Plugins/Q.svp"),
            "Sonique Plugins/Q.svp");
  // An empty result means there is no relative name: the file lies outside the root, is the root
  // itself, or the root is empty.
  EXPECT_EQ(host::relativeToRoot("/opt/k/Plugins/", "/opt/other/Q.svp"), "");
  EXPECT_EQ(host::relativeToRoot("/opt/k/Plugins/", "/opt/k/Plugins/"), "");
  EXPECT_EQ(host::relativeToRoot("", "/opt/k/Q.svp"), "");
}

}  // namespace
