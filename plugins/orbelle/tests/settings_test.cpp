// Keys of presets, palettes and the engine's settings file: defaults, limits, write order, and
// files that are not what they claim to be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "damaged_files.h"
#include "platform/app_folders.h"
#include "settings.h"
#include "test_support.h"

namespace orbelle {
namespace {

using testing_fixtures::EngineWithPicture;
using testing_fixtures::section;
using testing_fixtures::TemporaryFolder;

// Loads small INI files into an engine and compares its fields with expected values, then saves
// engines and checks both the text written and the values read back. The readers work on an engine
// that already has a state, so tests first set fields to values no file default uses; this tells a
// kept value from a reset one. Loading and saving are layered: the list keys include the figure
// keys, which bring in colours and effects, and a recording subclass checks that chain. The last
// tests feed files that must count as having no keys at all.
TEST(Keys, IntegerKeysKeepTheCurrentValueTextKeysTakeTheirDefaultText) {
  TemporaryFolder folder;
  EngineWithPicture t(8, 8);
  t.engine.stereo = 5;
  t.engine.angle = 77;
  t.engine.basePosition = {0.9f, 0.9f, 0.9f, 0.9f};
  // Number text is read after leading blanks up to the first character that does not fit, so "
  // 2.5abc" gives 2.5. The absent rx falls back to its default text even though the engine held
  // 0.9.
  t.engine.LoadFigureKeys(folder.file("a.oss", section("Angle=\nSize=\nry=  2.5abc\nMode=9\nPointType=8\n")));
  EXPECT_EQ(t.engine.stereo, 5) << "missing integer key";
  EXPECT_EQ(t.engine.angle, 77) << "empty integer key";
  EXPECT_EQ(t.engine.size, 0.0f) << "an empty text key reads as 0";
  EXPECT_EQ(t.engine.basePosition[Ry], 2.5f);
  EXPECT_EQ(t.engine.basePosition[Rx], 0.3f) << "the file default of rx, not the built-in 0.4";
  EXPECT_EQ(t.engine.basePosition[Lx], -0.3f);
  EXPECT_EQ(t.engine.mode, 0) << "Mode above 4 reads as 0";
  EXPECT_EQ(t.engine.pointType, 1) << "PointType above 7 reads as 1";

  // Only the upper end of Mode and PointType is checked, so negative values pass through
  // unchanged. MaxPoints here does not fit 32 bits and must end at the limit instead of wrapping.
  t.engine.LoadFigureKeys(folder.file("b.oss", section("Mode=-2\nPointType=-1\nMaxPoints=99999999999\nSize=x\n")));
  EXPECT_EQ(t.engine.mode, -2);
  EXPECT_EQ(t.engine.pointType, -1);
  EXPECT_EQ(t.engine.maxPoints, MaxPointsLimit);
  EXPECT_EQ(t.engine.size, 0.0f);
  // The previous load left size at 0, so 0.5 can only come from the default text. 4 is the highest
  // Mode that is accepted.
  t.engine.LoadFigureKeys(folder.file("c.oss", section("Mode=4\n")));
  EXPECT_EQ(t.engine.mode, 4);
  EXPECT_EQ(t.engine.size, 0.5f) << "a missing Size reads its default text";
}

TEST(Keys, ColoursAreHexadecimalWithOrWithoutPrefix) {
  struct Case {
    const char* text;
    uint32_t expected;
  };
  // Digits count up to the first one that is not hexadecimal, so "12zz" is 0x12 and "zz" is 0. The
  // last case has 40 bits of digits and must give all 32 bits set, with no cut to 24 colour bits.
  const Case cases[] = {{"0x30e0", 0x30E0},      {"30e0", 0x30E0},           {"  0XfFa0A0", 0xFFA0A0},
                        {"12zz", 0x12},          {"zz", 0},                  {"", 0},
                        {"0x", 0},               {"0xFFFFFFFFFF", 0xFFFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(parseColour(c.text), c.expected) << c.text;

  TemporaryFolder folder;
  EngineWithPicture t(8, 8);
  t.engine.left.loud = 0x123456;
  t.engine.LoadColourKeys(folder.file("p.osp", section("Color1=0x010203\nColor4r=abc\n")));
  EXPECT_EQ(t.engine.centre.quiet, 0x010203u);
  EXPECT_EQ(t.engine.right.inner, 0xABCu);
  EXPECT_EQ(t.engine.left.loud, 0x00E030u) << "a missing colour key resets that colour";
}

TEST(Keys, EffectLinesAndCounts) {
  struct Case {
    const char* text;
    Effect expected;
  };
  // Parsing ends at the first token that is not a whole number, and the fields behind it come out
  // as 0, 0, 0, 40 and 1. A sign needs its digits directly after it, so "- 3" yields nothing, and
  // 99999999999 is held at the largest int32_t.
  const Case cases[] = {
      {"2 5 7 8 9 10 11 12", {2, 5, 7, 8, 9, 10, 11, 12}},
      {"  3\t-4 +6 x 9", {3, -4, 6, 0, 0, 0, 40, 1}},  // stops at "x"
      {"8 1 99999999999", {8, 1, 2147483647, 0, 0, 0, 40, 1}},
      {"4 2 1.5 7", {4, 2, 1, 0, 0, 0, 40, 1}},  // "1" then ".5" is not a number
      {"", {}},
      {"- 3", {}},
  };
  for (const Case& c : cases) {
    Effect effect;
    parseEffect(c.text, effect);
    EXPECT_EQ(effect, c.expected) << c.text;
  }

  TemporaryFolder folder;
  EngineWithPicture t(8, 8);
  // NEffect alone sets the length of the list: the missing Effect1 still gets an entry, and
  // Effect2 keeps its own index.
  t.engine.LoadEffectKeys(folder.file("a.oss", section("NEffect=3\nEffect0=2 3 4 5 6 7 8 9\nEffect2=5\n")));
  ASSERT_EQ(t.engine.effects.size(), 3u);
  EXPECT_EQ(t.engine.effects[0].effect, (Effect{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(t.engine.effects[1].effect, Effect{}) << "a missing line reads its default text";
  EXPECT_EQ(t.engine.effects[2].effect.type, 5);
  // Counts that are empty, below 1 or not a number all give one default effect. The list held
  // three before, so each load replaces it rather than adding to it.
  for (const char* count : {"", "0", "-3", "abc"}) {
    t.engine.LoadEffectKeys(folder.file("b.oss", section(std::string("NEffect=") + count + "\n")));
    ASSERT_EQ(t.engine.effects.size(), 1u) << count;
    EXPECT_EQ(t.engine.effects[0].effect, Effect{}) << count;
  }
  t.engine.LoadEffectKeys(folder.file("c.oss", section("NEffect=2147483647\n")));
  EXPECT_EQ(t.engine.effects.size(), static_cast<size_t>(MaxEffects));
  // Loading keys builds no maps; nothing was rendered with this engine, so there is still none.
  EXPECT_EQ(t.engine.currentMap, nullptr);
}

// Works on the raw text because a lookup by key would hide the order and any duplicates. The
// section header has no "=" and is left out.
std::vector<std::string> keysInFile(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);)
    if (line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

TEST(Keys, WrittenInOrderAndReadBack) {
  TemporaryFolder folder;
  EngineWithPicture t(8, 8);
  // More digits than the writer keeps: sizes and positions are stored with four significant
  // digits, so this comes back as 0.1235.
  t.engine.size = 0.123456f;
  t.engine.basePosition = {-0.25f, 1e-5f, 0.5f, 3.0f};
  t.engine.centre.quiet = 0;
  t.engine.settingsDir = "/some/where/";
  t.engine.effects.push_back({Effect{8, -2, 3, 4, 5, 6, 7, 0}, nullptr});
  const std::string file = folder.path() + "/settings.ini";
  t.engine.SaveListKeys(file);
  const std::vector<std::string> expected = {
      "Mode", "Stereo", "ModeDelay", "Angle", "PointType",
      "Color1", "Color2", "Color3", "Color4", "Color1l", "Color2l", "Color3l", "Color4l",
      "Color1r", "Color2r", "Color3r", "Color4r",
      "MaxPoints", "Size", "EffectT", "rx", "ry", "lx", "ly", "rxt", "ryt", "lxt", "lyt",
      "CenterChannel", "NEffect", "Effect0", "SettingsDir", "Settings", "SettingsDelay", "Pals",
      "PalsDelay"};
  // Comparing the whole list makes an extra, missing or swapped key fail. Colours sit between
  // PointType and MaxPoints, effect lines directly after their count, and the list keys come last.
  EXPECT_EQ(keysInFile(file), expected);
  const platform::profile::SectionValues values = readOrbelleSection(file);
  EXPECT_EQ(values.find("Size"), "0.1235");
  EXPECT_EQ(values.find("rx"), "-0.25");
  EXPECT_EQ(values.find("ry"), "1e-05");
  EXPECT_EQ(values.find("Color1"), "0x0");
  EXPECT_EQ(values.find("Color2"), "0xe030");
  EXPECT_EQ(values.find("Effect0"), "8 -2 3 4 5 6 7 0");

  // A fresh engine, so that the values below can only come from the file.
  EngineWithPicture back(8, 8);
  back.engine.LoadListKeys(file);
  EXPECT_EQ(back.engine.size, 0.1235f);
  EXPECT_EQ(back.engine.basePosition[Lx], 0.5f);
  EXPECT_EQ(back.engine.settingsDir, "/some/where/");
  ASSERT_EQ(back.engine.effects.size(), 1u);
  EXPECT_EQ(back.engine.effects[0].effect, (Effect{8, -2, 3, 4, 5, 6, 7, 0}));
}

TEST(Keys, TheProgramFolderIsNotStoredAsAChoice) {
  TemporaryFolder folder;
  EngineWithPicture t(8, 8);
  const std::string file = folder.file("settings.ini", section("Settings=1\n"));
  t.engine.LoadListKeys(file);
  defaultSettingsDir(t.engine);
  EXPECT_EQ(t.engine.settingsDir, platform::programFolder() + "vis/orbelle/");
  t.engine.SaveListKeys(file);
  // Storing the folder filled in by defaultSettingsDir would turn a default into a fixed path that
  // later loads take as the user's choice.
  EXPECT_EQ(readOrbelleSection(file).find("SettingsDir"), "");
  t.engine.LoadListKeys(folder.file("long.ini", section("SettingsDir=" + std::string(6000, 'a') + "\n")));
  EXPECT_EQ(t.engine.settingsDir.size(), MaxSettingsDirLength);
}

// Calls that reached a slot, in order.
class RecordingEngine : public BufferFigureEngine {
 public:
  void LoadColourKeys(const std::string&) override { calls += "colours "; }
  void LoadEffectKeys(const std::string&) override { calls += "effects "; }
  void SaveColourKeys(const std::string&) override { calls += "save-colours "; }
  void SaveEffectKeys(const std::string&) override { calls += "save-effects "; }
  // Records first and then forwards, because the base version is what calls the colour and effect
  // readers. Those two only record, so their keys are not read here.
  void LoadFigureKeys(const std::string& file) override {
    calls += "figure ";
    BufferFigureEngine::LoadFigureKeys(file);
  }
  std::string calls;
};

TEST(Keys, ReadersAndWritersCallEachOtherThroughTheirSlots) {
  TemporaryFolder folder;
  RecordingEngine engine;
  const std::string file = folder.file("a.ini", section("Mode=1\n"));
  engine.LoadListKeys(file);
  EXPECT_EQ(engine.calls, "figure colours effects ");
  engine.calls.clear();
  engine.SaveListKeys(file);
  // Of the writers only these two are overridden, so the string shows nothing else of the save.
  EXPECT_EQ(engine.calls, "save-colours save-effects ");
}

TEST(MalformedFiles, DefaultsAndNoHangForAnythingThatIsNotASmallFile) {
  TemporaryFolder folder;
  std::string binary;
  // 7919 is odd, so the low byte runs through all 256 values in every 256 steps, zero bytes, line
  // ends and brackets included.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  const std::string garbage = folder.file("garbage.oss", binary + "\n[Orbelle 0.5]\n\x01\xFF=\x02\nNEffect=\xFE\n");
  const std::string empty = folder.file("empty.oss", "");
  const std::string huge = folder.path() + "/huge.oss";
  {
    // The inner block closes the stream, so the text is on disk before the file is enlarged and
    // read.
    std::ofstream out(huge);
    out << section("Mode=3\nNEffect=2\n");
  }
  // The start of the file is a valid section with Mode=3. Since mode must stay 2 below, an
  // oversized file has to be refused whole, not read as far as it makes sense.
  std::filesystem::resize_file(huge, 50 * 1024 * 1024);  // 50 MB, mostly zero bytes
  const std::string pipe = folder.path() + "/pipe.oss";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // opening it for reading would block
  std::filesystem::create_directory(folder.path() + "/folder.oss");

  for (const std::string& file : {garbage, empty, huge, pipe, folder.path() + "/folder.oss",
                                  folder.path() + "/missing.oss"}) {
    const auto start = std::chrono::steady_clock::now();
    EngineWithPicture t(24, 16);
    // A refused file acts like an empty section, not like a skipped load: the integer key keeps
    // this 2, while size, colours and effects are set to their defaults.
    t.engine.mode = 2;
    t.engine.LoadFigureKeys(file);
    EXPECT_EQ(t.engine.mode, 2) << file;
    EXPECT_EQ(t.engine.size, 0.5f) << file;
    EXPECT_EQ(t.engine.centre.quiet, 0x0030E0u) << file;
    ASSERT_EQ(t.engine.effects.size(), 1u) << file;
    // Drawing a few frames shows that the state left by such a load can still be rendered.
    for (int frame = 0; frame < 3; ++frame) t.render(testing_fixtures::peaks(4, 100, 6, 100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << file;
  }
}

TEST(MalformedFiles, DamagedAndOddPresetFilesAreRefusedWithinLimits) {
  // The callback returns true as soon as the file yields a key of Orbelle's section; an empty
  // result is how the reader reports a refusal.
  testing_support::expectDamagedFilesRefused(testing_support::FileLayout::Text, "a.oss",
                                             [](const std::string& path) { return !readOrbelleSection(path).empty(); });
}

}  // namespace
}  // namespace orbelle
