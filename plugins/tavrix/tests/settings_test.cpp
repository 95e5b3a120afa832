/*
 * Checks the way from an ini file to settings and back. Each test writes a [Tavrix] section into a
 * temporary folder, loads it and compares the typed fields. Two tests then save with the toWrite
 * marks of that same load and read the file again as raw text, which shows which keys were
 * rewritten and which were left as typed.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/profile.h"
#include "settings.h"
#include "tavrix_test_support.h"

namespace tavrix {
namespace {

using testing_support::TemporaryFolder;

// These are the keys exactly as they stand in the file, spelling and units included. Reword one
// and the loader finds no such key, so the test sees a default instead of the value it wrote.
constexpr const char* MoveHold = "Movemap Hold Time (1/10ths of seconds)";
constexpr const char* ColorFade = "Colormap Fade Time (1/10ths of seconds)";
constexpr const char* Chance = "Particle Chance per Frame (0-100)";
constexpr const char* LetterBox = "Letter Box Percentage (10-100)";
constexpr const char* ShowTitles = "Show Titles (True-False)";
constexpr const char* Debug = "Debug Scripts (True-False)";
constexpr const char* NoTitle = "Disable Tavrix Title Screen (True-False)";
constexpr const char* Merge = "Map Contant Merge (True-False)";
constexpr const char* Mayhem = "Total Mayhem (True-False)";

// The [Other] section lets a test see that saving leaves foreign sections alone. Every call writes
// the same settings.ini, so a second call in one folder replaces the first file.
std::string settingsFile(const TemporaryFolder& folder, const std::map<std::string, std::string>& keys) {
  std::string text = "[Other]\nkeep=me\n[Tavrix]\n";
  for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  return folder.file("settings.ini", text);
}

// The fallback text makes a key that was never written differ from one with an odd value.
std::string read(const std::string& file, const char* key) {
  return platform::profile::readString(file, "Tavrix", key, "<absent>");
}

TEST(TavrixSettings, MissingAndSentinelKeysGetDefaultsAndAreWrittenBack) {
  TemporaryFolder folder;
  // 9999 asks for the default, even for a True-False key; 77 is an ordinary value. The other keys
  // are missing, which also gives defaults.
  const std::string file = settingsFile(folder, {{MoveHold, "9999"}, {ColorFade, "77"}, {ShowTitles, "9999"}});
  const LoadedSettings loaded = loadSettings(file.c_str());
  EXPECT_EQ(loaded.settings.moveHold, 150);
  EXPECT_EQ(loaded.settings.colorFade, 77);
  EXPECT_TRUE(loaded.settings.showTitles);
  EXPECT_DOUBLE_EQ(loaded.settings.spawnChance, 0.1);

  // The marks must come from the load that gave these settings, since they decide which lines of
  // the file change.
  saveSettings(file.c_str(), loaded.settings, loaded.toWrite);
  EXPECT_EQ(read(file, MoveHold), "150");
  EXPECT_EQ(read(file, ColorFade), "77") << "a value the user typed stays as typed";
  EXPECT_EQ(read(file, ShowTitles), "True");
  EXPECT_EQ(read(file, Merge), "False") << "absent keys are written";
  EXPECT_EQ(read(file, "Version"), "1.49");
  EXPECT_NE(read(file, "Author"), "<absent>");
  EXPECT_EQ(platform::profile::readString(file, "Other", "keep", ""), "me");

  // Read again: every key is present now, so nothing is marked and the values stay.
  const LoadedSettings again = loadSettings(file.c_str());
  EXPECT_TRUE(again.toWrite.none());
  EXPECT_EQ(again.settings.moveHold, 150);
  EXPECT_EQ(again.settings.colorFade, 77);
}

TEST(TavrixSettings, NumbersAreLeadingIntegersLimitedToTheirRange) {
  TemporaryFolder folder;
  // "42%" keeps its leading 42, which becomes the fraction 0.42; 99999 is cut to 6000 and 5 is
  // raised to 10.
  const std::string file = settingsFile(folder, {{MoveHold, "garbage"}, {ColorFade, "99999"},
                                                 {Chance, "42%"}, {LetterBox, "5"}});
  const Settings s = loadSettings(file.c_str()).settings;
  EXPECT_EQ(s.moveHold, 10) << "no leading integer reads 0, limited to 10";
  EXPECT_EQ(s.colorFade, 6000);
  EXPECT_EQ(s.particleChancePercent, 42);
  EXPECT_DOUBLE_EQ(s.spawnChance, 0.42);
  EXPECT_EQ(s.letterBox, 10);
}

TEST(TavrixSettings, TruthTexts) {
  // Of these texts only "false", "Off" and the zeros "0" and "00" read as false; an unknown word
  // counts as true.
  const std::pair<const char*, bool> cases[] = {
      {"True", true}, {"false", false}, {"Off", false}, {"on", true},     {"0", false},
      {"00", false},  {"01", true},     {"yes", true},  {"garbage", true}, {"", true}};
  TemporaryFolder folder;
  for (const auto& [text, expected] : cases) {
    const std::string file = settingsFile(folder, {{Debug, text}});
    EXPECT_EQ(loadSettings(file.c_str()).settings.debugScripts, expected) << '"' << text << '"';
  }
}

TEST(TavrixSettings, TotalMayhemSwitchesMergeOnAndTheTitleScreenOff) {
  TemporaryFolder folder;
  // The two explicit False values must lose to Mayhem, and must also be marked for writing, or the
  // file would still say False after the save.
  const std::string file = settingsFile(folder, {{Mayhem, "True"}, {Merge, "False"}, {NoTitle, "False"}});
  const LoadedSettings loaded = loadSettings(file.c_str());
  EXPECT_TRUE(loaded.settings.constantMerge);
  EXPECT_TRUE(loaded.settings.disableTitleScreen);
  saveSettings(file.c_str(), loaded.settings, loaded.toWrite);
  EXPECT_EQ(read(file, Merge), "True");
  EXPECT_EQ(read(file, NoTitle), "True");
  EXPECT_EQ(read(file, Mayhem), "True");

  // Merge alone also switches the title screen off.
  const std::string mergeOnly = settingsFile(folder, {{Merge, "1"}});
  EXPECT_TRUE(loadSettings(mergeOnly.c_str()).settings.disableTitleScreen);
}

}  // namespace
}  // namespace tavrix
