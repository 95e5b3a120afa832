// The presets and palettes we ship: every file is read whole (no unknown key, every effect line
// complete) and drawn for a few frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/file_search.h"
#include "settings.h"
#include "test_support.h"

namespace orbelle {
namespace {

using testing_fixtures::EngineWithPicture;

const std::string DataFolder = ORBELLE_DATA_DIR;

// Folder and file name are joined as they are, so DataFolder has to end in a path separator.
std::vector<std::string> shipped(const char* mask) {
  std::vector<std::string> files;
  for (const auto& entry : platform::listDirectory(DataFolder, mask)) files.push_back(DataFolder + entry.name);
  return files;
}

// key=value lines of the file's section.
std::vector<std::pair<std::string, std::string>> entries(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::pair<std::string, std::string>> result;
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    // Section headers are skipped, not tracked, and nothing is trimmed: a space before the '='
    // stays in the key and makes it unknown to the tests.
    if (line.empty() || line[0] == ';' || line[0] == '[' || equals == std::string::npos) continue;
    result.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return result;
}

// A preset may hold some of these; a palette must hold all of them.
const std::set<std::string> ColourKeys = {
    "Color1", "Color2", "Color3", "Color4", "Color1l", "Color2l", "Color3l", "Color4l",
    "Color1r", "Color2r", "Color3r", "Color4r"};

TEST(ShippedPresets, EachLoadsWholeAndDraws) {
  const std::vector<std::string> presets = shipped("*.oss");
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(presets.empty()) << DataFolder;
  std::set<std::string> known = ColourKeys;
  for (const char* key : {"Mode", "Stereo", "ModeDelay", "Angle", "MaxPoints", "PointType", "Size",
                          "EffectT", "rx", "ry", "lx", "ly", "rxt", "ryt", "lxt", "lyt",
                          "CenterChannel", "NEffect"})
    known.insert(key);
  for (const std::string& preset : presets) {
    SCOPED_TRACE(preset);
    int effectLines = 0;
    for (const auto& [key, value] : entries(preset)) {
      if (key.rfind("Effect", 0) == 0 && key != "EffectT") {
        ++effectLines;
        // parseEffect fills the fields in order and stops at the first non-number. duration comes
        // last, so a line with seven numbers leaves it at -99.
        Effect effect{.type = -99, .duration = -99};
        parseEffect(value, effect);
        EXPECT_NE(effect.duration, -99) << key << " has all eight numbers";
      } else {
        EXPECT_TRUE(known.count(key)) << "unknown key " << key;
      }
    }
    EngineWithPicture t(96, 64);
    t.engine.LoadFigureKeys(preset);
    // The size comes from NEffect, capped at MaxEffects, so it must match the lines counted. A
    // count of 0 still yields one record, so a preset without effect lines fails here.
    EXPECT_EQ(static_cast<int>(t.engine.effects.size()), effectLines);
    for (int frame = 0; frame < 6; ++frame) t.render(testing_fixtures::peaks(3 + frame, 180, 7, 120));
    // Loading cleared currentMap, so a non-null pointer means maps were adopted while the frames
    // were drawn.
    EXPECT_NE(t.engine.currentMap, nullptr);
    EXPECT_GT(t.lit(), 20);
  }
}

TEST(ShippedPalettes, EachSetsAllTwelveColours) {
  const std::vector<std::string> palettes = shipped("*.osp");
  ASSERT_FALSE(palettes.empty()) << DataFolder;
  for (const std::string& palette : palettes) {
    SCOPED_TRACE(palette);
    std::set<std::string> keys;
    for (const auto& [key, value] : entries(palette)) {
      EXPECT_TRUE(ColourKeys.count(key)) << "unknown key " << key;
      // parseColour also accepts digits without the prefix; shipped files are held to the stricter
      // form.
      EXPECT_EQ(value.rfind("0x", 0), 0u) << key;
      keys.insert(key);
    }
    EXPECT_EQ(keys, ColourKeys);
    EngineWithPicture t(96, 64);
    t.engine.LoadColourKeys(palette);
    // A missing Color2l would read as the default 0x00e030, equal to Palette{}.loud. A shipped
    // palette therefore cannot use that colour there.
    EXPECT_NE(t.engine.left.loud, Palette{}.loud);
    for (int frame = 0; frame < 3; ++frame) t.render(testing_fixtures::peaks(5, 200, 9, 150));
    EXPECT_GT(t.lit(), 20);
  }
}

}  // namespace
}  // namespace orbelle
