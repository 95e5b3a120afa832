/*
 * Reads and writes settings through a table whose rows tie a key to a variable, a default and, for
 * some integers, a range. The helper table builds the rows over one Fields object, so read fills
 * that object and write takes its values from there. Tests put text into a scratch file, read it
 * under one of three readings, and compare the fields or the file's exact text. Under the Sentinel
 * reading, read also returns marks for the absent keys, and passing these to write limits it to
 * those rows.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/profile.h"
#include "platform/settings_table.h"

namespace fs = std::filesystem;
using namespace platform::settings;

namespace {

struct Fields {
  int32_t plain = 0, clamped = 0, wrapped = 0, defaulted = 0;
  float real = 0;
  bool truth = false;
  std::string name;
};

// One table of every rule; defaults differ from the fields' initial values so that "took the
// default" can be told from "left alone".
std::array<Setting, 7> table(Fields& f) {
  // The order matters twice: bit n of the marks stands for row n, and new keys are written in this
  // order. The rows refer to the fields of f, so f must outlive the array. The format of Defaulted
  // receives the value and the upper bound, so 2 is written as "2 (0-3)".
  return {Setting::integer("Plain", f.plain, 7),
          Setting::integer("Clamped", f.clamped, 50, {10, 100, Bound::Clamp}),
          Setting::integer("Wrapped", f.wrapped, 3, {0, 9, Bound::Wrap}),
          Setting::integer("Defaulted", f.defaulted, 2, {0, 3, Bound::Default}, "%i (0-%i)"),
          Setting::real("Real", f.real, 1.5f),
          Setting::truth("Truth", f.truth, true),
          Setting::text("Name", f.name, "none")};
}

class SettingsTable : public ::testing::Test {
 protected:
  SettingsTable() {
    // The name holds only the process id, so tests in one process use the same folder one after
    // another; the destructor empties it for the next.
    folder_ = fs::temp_directory_path() / ("kelvara-settings-table-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    file_ = (folder_ / "settings.ini").string();
  }
  ~SettingsTable() override { fs::remove_all(folder_); }

  void writeFile(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string readFile() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string& file() const { return file_; }

 private:
  fs::path folder_;
  std::string file_;
};

TEST_F(SettingsTable, ValuesFromTheFileFollowEachRowsRule) {
  struct Case {
    const char* key;
    const char* text;
    int32_t expected;  // the integer field after reading
  };
  // Numbers too large for 32 bits stop at the nearest limit before the row's range is applied:
  // -99999999999 becomes INT32_MIN and is then clamped to 10. Wrapping works over the ten values 0
  // to 9, so 12 gives 2 and -1 gives 9. With Bound::Default both 4 and -1 lie outside 0 to 3 and
  // give 2, while the bound 3 itself is kept.
  const Case cases[] = {
      {"Plain", "42", 42},
      {"Plain", "12abc", 12},
      {"Plain", "abc", 0},
      {"Plain", "", 0},  // the profile-string reader: an empty value is a value
      {"Plain", "'-17'", -17},
      {"Plain", "\"  31 \"", 31},
      {"Plain", "0x1F", 31},
      {"Plain", "99999999999", INT32_MAX},
      {"Plain", "-99999999999", INT32_MIN},
      {"Plain", "123456789012345678901234567890", INT32_MAX},
      {"Clamped", "5", 10},
      {"Clamped", "500", 100},
      {"Clamped", "-99999999999", 10},
      {"Wrapped", "12", 2},
      {"Wrapped", "-1", 9},
      {"Wrapped", "99999999999", 7},  // 2147483647 mod 10
      {"Defaulted", "4", 2},
      {"Defaulted", "-1", 2},
      {"Defaulted", "3", 3},
  };
  for (const Case& c : cases) {
    // The file says [Section] but the read below asks for "section", so every row also relies on
    // section names matching in either case.
    writeFile(std::string("[Section]\n") + c.key + "=" + c.text + "\n");
    Fields fields;
    read(file(), "section", table(fields), Reading::Text);
    const int32_t got = std::string(c.key) == "Plain"     ? fields.plain
                        : std::string(c.key) == "Clamped" ? fields.clamped
                        : std::string(c.key) == "Wrapped" ? fields.wrapped
                                                          : fields.defaulted;
    EXPECT_EQ(got, c.expected) << c.key << "=" << c.text;
  }
}

TEST_F(SettingsTable, MissingKeysTakeDefaultsUnderEveryReading) {
  // Plain stands in another section only; its 1 must not be picked up in place of the default 7.
  writeFile("[Other]\nPlain=1\n");
  for (const Reading reading : {Reading::ProfileInteger, Reading::Text, Reading::Sentinel}) {
    Fields f;
    read(file(), "Section", table(f), reading);
    EXPECT_EQ(f.plain, 7);
    EXPECT_EQ(f.clamped, 50);
    EXPECT_EQ(f.wrapped, 3);
    EXPECT_EQ(f.defaulted, 2);
    EXPECT_EQ(f.real, 1.5f);
    EXPECT_TRUE(f.truth);
    EXPECT_EQ(f.name, "none");
  }
}

TEST_F(SettingsTable, EmptyValueIsTheDefaultOnlyForTheProfileIntegerReader) {
  // Both keys are present with nothing after "=". Reading::Text takes that as the number 0,
  // whereas Reading::ProfileInteger treats it as if the key were missing.
  writeFile("[Section]\nPlain=\nClamped=\n");
  Fields asText, asInteger;
  read(file(), "Section", table(asText), Reading::Text);
  read(file(), "Section", table(asInteger), Reading::ProfileInteger);
  EXPECT_EQ(asText.plain, 0);
  EXPECT_EQ(asText.clamped, 10);  // 0, limited
  EXPECT_EQ(asInteger.plain, 7);
  EXPECT_EQ(asInteger.clamped, 50);
}

TEST_F(SettingsTable, RealsAndTruthsReadTheirLeadingText) {
  // Parsing stops at the first character that does not fit, so "2.5e1x" is 2.5 times 10. Text
  // without a number gives 0 rather than the default 1.5, and 1e400, far beyond a float's range,
  // becomes infinity.
  const std::pair<const char*, float> reals[] = {
      {"2.5e1x", 25.0f}, {"abc", 0.0f}, {"-0.25", -0.25f}, {"1e400", INFINITY}};
  for (const auto& [text, expected] : reals) {
    writeFile(std::string("[Section]\nReal=") + text + "\n");
    Fields f;
    read(file(), "Section", table(f), Reading::Text);
    EXPECT_EQ(f.real, expected) << text;
  }
  // Digits are judged by their leading number: "0abc" is 0 and so false, "01" is 1 and so true. A
  // lone "o" is no short form of "Off" and counts as true.
  const std::pair<const char*, bool> truths[] = {
      {"True", true},   {"false", false}, {"F", false}, {"Off", false}, {"on", true},
      {"0", false},     {"00", false},    {"0abc", false}, {"01", true}, {"yes", true},
      {"", true},       {"o", true}};
  for (const auto& [text, expected] : truths) EXPECT_EQ(truthOf(text), expected) << '"' << text << '"';
}

TEST_F(SettingsTable, SentinelMarksAbsentKeysAndWritesOnlyThose) {
  writeFile(
      "[Section]\n"
      "Plain=9999\n"        // the sentinel itself: absent
      "Clamped= 80 \n"      // a user's value: kept and never rewritten
      "Wrapped=99999\n"     // not the sentinel: read and wrapped
      "Name=\"my name\"\n");
  Fields f;
  const KeyMarks absent = read(file(), "Section", table(f), Reading::Sentinel);
  EXPECT_EQ(f.plain, 7);
  EXPECT_EQ(f.clamped, 80);
  EXPECT_EQ(f.wrapped, 9);
  EXPECT_EQ(f.name, "my name");
  // Rows 0 (Plain), 3 (Defaulted), 4 (Real) and 5 (Truth) are absent.
  EXPECT_EQ(absent.to_ullong(), 0b0111001u);

  f.clamped = 11;  // changed in memory; not marked, so the file keeps the user's text
  // Only the four marked rows are written. Plain already has a line, so 7 replaces the sentinel
  // there; Defaulted, Real and Truth have none and are added at the end of the section in table
  // order.
  ASSERT_TRUE(write(file(), "Section", table(f), absent));
  EXPECT_EQ(readFile(),
            "[Section]\n"
            "Plain=7\n"
            "Clamped= 80 \n"
            "Wrapped=99999\n"
            "Name=\"my name\"\n"
            "Defaulted=2 (0-3)\n"
            "Real=1.5\n"
            "Truth=True\n");
}

TEST_F(SettingsTable, WritesEveryRowInTableOrderKeepingOtherSections) {
  writeFile("; comment\r\n[Other]\r\nKey=1\r\n");
  Fields f;
  f.plain = -3;
  f.clamped = 64;
  f.wrapped = 1;
  f.defaulted = 3;
  // 0.1f has no exact binary form. It must be written as "0.1", not with its stray further digits,
  // and still read back as the same float.
  f.real = 0.1f;
  f.truth = false;
  f.name = "x";
  // Without marks every row is written. The new section takes over the "\r\n" line ends of the
  // existing text.
  ASSERT_TRUE(write(file(), "Section", table(f)));
  EXPECT_EQ(readFile(),
            "; comment\r\n[Other]\r\nKey=1\r\n\r\n[Section]\r\n"
            "Plain=-3\r\nClamped=64\r\nWrapped=1\r\nDefaulted=3 (0-3)\r\nReal=0.1\r\n"
            "Truth=False\r\nName=x\r\n");
  Fields back;
  read(file(), "Section", table(back), Reading::Text);
  EXPECT_EQ(back.plain, -3);
  // The file holds "3 (0-3)"; the number ends at the blank, so the added range does not disturb
  // reading.
  EXPECT_EQ(back.defaulted, 3);
  EXPECT_EQ(back.real, 0.1f);
  EXPECT_FALSE(back.truth);
  EXPECT_EQ(back.name, "x");
}

TEST_F(SettingsTable, AnUnwritableFileIsReported) {
  Fields f;
  EXPECT_FALSE(write("/nonexistent-folder/settings.ini", "Section", table(f)));
}

// A locale whose decimal point is a comma, compiled into the test's folder from a few lines
// (only its numbers matter; the other categories stay as in "C").
locale_t decimalCommaLocale(const fs::path& folder) {
  const fs::path source = folder / "comma.def";
  std::ofstream(source) << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                           "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\n"
                           "grouping -1\nEND LC_NUMERIC\n";
  const std::string command = "localedef -c -i '" + source.string() + "' -f UTF-8 '" +
                              (folder / "comma.UTF-8").string() + "' >/dev/null 2>&1";
  // The exit status is not used, since warnings can change it; whether the locale is usable shows
  // when newlocale loads it.
  [[maybe_unused]] const int ignored = std::system(command.c_str());  // warns: other categories
  // Makes newlocale search the test's folder. The variable is removed again right after the call,
  // so later locale lookups in this process are not affected.
  setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // Some C libraries keep the search path LOCPATH names for good when a locale is made from it.
  const __lsan::ScopedDisabler librarysOwnPathList;
#endif
  // Only the number category comes from the new locale. The result is null on failure; otherwise
  // the caller owns it and must call freelocale.
  locale_t made = newlocale(LC_NUMERIC_MASK, "comma.UTF-8", nullptr);
  unsetenv("LOCPATH");
  return made;
}

TEST_F(SettingsTable, RealNumbersIgnoreTheProcessLocale) {
  // A host that set a locale with a decimal comma (GTK does) must still read "2.5" as 2.5 and
  // write 0.25 as "0.25".
  locale_t comma = decimalCommaLocale(fs::path(file()).parent_path());
  ASSERT_NE(comma, nullptr) << "localedef (package locales) could not make a test locale";
  // Switches the locale for this thread only. From here until it is switched back nothing may
  // leave the test early, so results are kept in variables and checked afterwards.
  const locale_t previous = uselocale(comma);
  char shown[16];
  // Proof that the comma is really in force: without it the test would pass even if the settings
  // code followed the locale.
  std::snprintf(shown, sizeof shown, "%g", 0.5);
  writeFile("[Section]\nReal=2.5\n");
  Fields f;
  read(file(), "Section", table(f), Reading::Text);
  const float readBack = f.real;
  f.real = 0.25f;
  const bool written = write(file(), "Section", table(f));
  // The order is fixed: a locale must not be freed while a thread still uses it.
  uselocale(previous);
  freelocale(comma);
  ASSERT_STREQ(shown, "0,5") << "the locale in force uses a decimal comma";
  EXPECT_EQ(readBack, 2.5f);
  ASSERT_TRUE(written);
  EXPECT_NE(readFile().find("Real=0.25\n"), std::string::npos) << readFile();
}

}  // namespace
