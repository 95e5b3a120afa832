// Orbelle's keys in section "Orbelle 0.5": the engine's settings file, preset files ("*.oss") and
// palette files ("*.osp") share them. Integer keys are read with the current value as the
// default (a missing or empty value keeps it); text keys with their default text (an empty value
// reads as 0). The readers and writers reach each other only through the virtual slots.
//
// Reading and writing follow different orders (MaxPoints is read before the colours and written
// after them) and the keys mix three readings, hexadecimal colours and effect lines, so the keys
// are listed here in code rather than in one settings table.
#include "settings.h"

#include <charconv>
#include <cctype>
#include <limits>
#include <vector>

#include "platform/settings_table.h"
#include "state.h"

namespace orbelle {

using platform::profile::KeyValue;
using platform::profile::SectionValues;

platform::profile::SectionValues readOrbelleSection(const std::string& file) {
  return platform::profile::readSection(file, Section);
}

uint32_t parseColour(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  uint64_t value = 0;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10),
                               0xFFFFFFFFu);
  }
  return static_cast<uint32_t>(value);
}

void parseEffect(std::string_view text, Effect& effect) {
  int32_t* const fields[] = {&effect.type, &effect.fade, &effect.p1,    &effect.p2,
                             &effect.p3,   &effect.p4,   &effect.extra, &effect.duration};
  size_t i = 0;
  for (int32_t* field : fields) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits) return;  // not a number: the remaining fields keep their values
    *field = platform::profile::parseLeadingInt(text.substr(start, i - start));
  }
}

std::string formatDecimal(float value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                    std::chars_format::general, 4);
  return std::string(text, result.ptr);
}

namespace {

int32_t readInteger(const SectionValues& values, std::string_view key, int32_t current) {
  const std::optional<std::string> text = values.find(key);
  return text && !text->empty() ? platform::profile::parseLeadingInt(*text) : current;
}

std::string readText(const SectionValues& values, std::string_view key, std::string_view fallback) {
  return values.find(key).value_or(std::string(fallback));
}

float readDecimal(const SectionValues& values, std::string_view key, std::string_view fallback) {
  return static_cast<float>(platform::settings::leadingReal(readText(values, key, fallback)));
}

constexpr const char* PositionKeys[PositionCount] = {"rx", "ry", "lx", "ly"};
constexpr const char* PositionDefaults[PositionCount] = {"0.3", "0", "-0.3", "0"};
constexpr const char* MotionKeys[PositionCount] = {"rxt", "ryt", "lxt", "lyt"};

void write(const std::string& file, const std::vector<KeyValue>& entries) {
  platform::profile::writeStrings(file, Section, entries);
}

std::string hexColour(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", colour);
  return text;
}

}  // namespace

void FigureEngine::LoadFigureKeys(const std::string& file) {
  const SectionValues values = readOrbelleSection(file);
  mode = readInteger(values, "Mode", mode);
  if (mode > 4) mode = 0;
  stereo = readInteger(values, "Stereo", stereo);
  modeDelay = readInteger(values, "ModeDelay", modeDelay);
  angle = readInteger(values, "Angle", angle);
  // Above the limit a frame would take longer than its tick (MaxPointsLimit).
  maxPoints = std::min(readInteger(values, "MaxPoints", maxPoints), MaxPointsLimit);
  pointType = readInteger(values, "PointType", pointType);
  if (pointType > 7) pointType = 1;
  LoadColourKeys(file);
  size = readDecimal(values, "Size", "0.5");
  effectT = readInteger(values, "EffectT", effectT);
  for (int i = 0; i < PositionCount; ++i)
    basePosition[i] = readDecimal(values, PositionKeys[i], PositionDefaults[i]);
  for (int i = 0; i < PositionCount; ++i) motion[i] = readInteger(values, MotionKeys[i], motion[i]);
  centerChannel = readInteger(values, "CenterChannel", centerChannel);
  LoadEffectKeys(file);
}

void FigureEngine::LoadColourKeys(const std::string& file) {
  const SectionValues values = readOrbelleSection(file);
  const Palette defaults;
  const auto readPalette = [&](Palette& palette, std::string_view suffix) {
    const auto colour = [&](const char* key, const char* fallback) {
      return parseColour(readText(values, std::string(key) + std::string(suffix), fallback));
    };
    palette.quiet = colour("Color1", "0x000030e0");
    palette.loud = colour("Color2", "0x0000e030");
    palette.high = colour("Color3", "0x00ffffff");
    palette.inner = colour("Color4", "0x00ffa0a0");
  };
  readPalette(centre, "");
  readPalette(left, "l");
  readPalette(right, "r");
}

void FigureEngine::LoadEffectKeys(const std::string& file) {
  const SectionValues values = readOrbelleSection(file);
  // A file cannot ask for more than MaxEffects maps (each width x height words); the first
  // MaxEffects records are read.
  const int32_t count = std::min(readInteger(values, "NEffect", 0), MaxEffects);
  effects.clear();
  currentMap = nullptr;
  if (count <= 0) {
    effects.resize(1);  // one record with the construction values, read from nothing
    return;
  }
  effects.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    parseEffect(readText(values, "Effect" + std::to_string(i), "1 1 0 0 0 0 40 1"),
                effects[static_cast<size_t>(i)].effect);
}

void FigureEngine::LoadListKeys(const std::string& file) {
  LoadFigureKeys(file);
  const SectionValues values = readOrbelleSection(file);
  settingsDir = readText(values, "SettingsDir", "").substr(0, MaxSettingsDirLength);
  settingsDirIsFallback = false;
  settingsMode = readInteger(values, "Settings", settingsMode);
  settingsDelay = readInteger(values, "SettingsDelay", settingsDelay);
  palsMode = readInteger(values, "Pals", palsMode);
  palsDelay = readInteger(values, "PalsDelay", palsDelay);
}

void FigureEngine::SaveFigureKeys(const std::string& file) {
  const auto number = [](int32_t value) { return std::to_string(value); };
  write(file, {{"Mode", number(mode)},
               {"Stereo", number(stereo)},
               {"ModeDelay", number(modeDelay)},
               {"Angle", number(angle)},
               {"PointType", number(pointType)}});
  SaveColourKeys(file);
  std::vector<KeyValue> rest = {{"MaxPoints", number(maxPoints)},
                                {"Size", formatDecimal(size)},
                                {"EffectT", number(effectT)}};
  for (int i = 0; i < PositionCount; ++i)
    rest.emplace_back(PositionKeys[i], formatDecimal(basePosition[i]));
  for (int i = 0; i < PositionCount; ++i) rest.emplace_back(MotionKeys[i], number(motion[i]));
  rest.emplace_back("CenterChannel", number(centerChannel));
  write(file, rest);
  SaveEffectKeys(file);
}

void FigureEngine::SaveColourKeys(const std::string& file) {
  std::vector<KeyValue> entries;
  const auto addPalette = [&](const Palette& palette, const std::string& suffix) {
    entries.emplace_back("Color1" + suffix, hexColour(palette.quiet));
    entries.emplace_back("Color2" + suffix, hexColour(palette.loud));
    entries.emplace_back("Color3" + suffix, hexColour(palette.high));
    entries.emplace_back("Color4" + suffix, hexColour(palette.inner));
  };
  addPalette(centre, "");
  addPalette(left, "l");
  addPalette(right, "r");
  write(file, entries);
}

void FigureEngine::SaveEffectKeys(const std::string& file) {
  std::vector<KeyValue> entries = {{"NEffect", std::to_string(effects.size())}};
  for (size_t i = 0; i < effects.size(); ++i) {
    const Effect& e = effects[i].effect;
    char text[128];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d", e.type, e.fade, e.p1, e.p2, e.p3,
                  e.p4, e.extra, e.duration);
    entries.emplace_back("Effect" + std::to_string(i), text);
  }
  write(file, entries);
}

void FigureEngine::SaveListKeys(const std::string& file) {
  SaveFigureKeys(file);
  // The program's own folder is not a choice of the user: it is written empty, so that a moved
  // or reinstalled program finds its presets beside it again.
  write(file, {{"SettingsDir", settingsDirIsFallback ? std::string() : settingsDir},
               {"Settings", std::to_string(settingsMode)},
               {"SettingsDelay", std::to_string(settingsDelay)},
               {"Pals", std::to_string(palsMode)},
               {"PalsDelay", std::to_string(palsDelay)}});
}

}  // namespace orbelle
