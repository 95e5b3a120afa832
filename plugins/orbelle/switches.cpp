// Preset and palette switches, and the lists of files they pick from.
#include "platform/app_folders.h"
#include "platform/file_search.h"
#include "platform/runtime_random.h"
#include "settings.h"
#include "state.h"

namespace orbelle {
namespace {

// rand() x count / 32768; a pick equal to the last one is drawn once more, and the second draw
// stands whatever it is.
int32_t randomPick(size_t count, int32_t& lastPick) {
  const auto draw = [count] {
    return static_cast<int32_t>(int64_t{platform::rand()} * static_cast<int64_t>(count) / 32768);
  };
  int32_t index = draw();
  if (index == lastPick) index = draw();
  lastPick = index;
  return index;
}

// Multiples of a delay on the frame counter, in unsigned arithmetic; a delay of 0 never fires.
bool onMultiple(uint32_t counter, int32_t delay) {
  return delay != 0 && counter % static_cast<uint32_t>(delay) == 0;
}

int32_t stepPick(uint32_t counter, int32_t delay, size_t count) {
  return static_cast<int32_t>((counter / static_cast<uint32_t>(delay)) % count);
}

std::vector<std::string> listFiles(const std::string& folder, const char* mask) {
  std::string directory = folder;
  if (directory.empty() || (directory.back() != '/' && directory.back() != '\\')) directory += '/';
  directory = platform::profile::nativePath(directory);
  std::vector<std::string> files;
  for (const platform::DirectoryEntry& entry : platform::listDirectory(directory, mask)) {
    if (files.size() >= MaxListEntries) break;
    if (entry.isDirectory) continue;
    const std::string path = directory + entry.name;
    if (!readOrbelleSection(path).empty()) files.push_back(path);
  }
  return files;
}

}  // namespace

bool presetSwitch(FigureEngine& e) {
  const size_t count = e.presetList.size();
  if (e.settingsMode == 0 || !onMultiple(e.frameCounter, e.settingsDelay) || count <= 1)
    return false;
  int32_t index = -1;
  if (e.settingsMode == 1) index = stepPick(e.frameCounter, e.settingsDelay, count);
  else if (e.settingsMode == 2) index = randomPick(count, e.lastPresetPick);
  // Other modes load nothing but still rebuild the maps.
  if (index >= 0) e.LoadFigureKeys(e.presetList[static_cast<size_t>(index)]);
  e.startBackgroundRebuild();
  return true;
}

void paletteSwitch(FigureEngine& e) {
  const size_t count = e.paletteList.size();
  if (count <= 1 || !onMultiple(e.frameCounter, e.palsDelay)) return;
  int32_t index = -1;
  if (e.palsMode == 1) index = stepPick(e.frameCounter, e.palsDelay, count);
  else if (e.palsMode == 2) index = randomPick(count, e.lastPalettePick);
  if (index >= 0) e.LoadColourKeys(e.paletteList[static_cast<size_t>(index)]);
}

void scanLists(FigureEngine& e) {
  e.presetList = listFiles(e.settingsDir, "*.oss");
  e.paletteList = listFiles(e.settingsDir, "*.osp");
}

void defaultSettingsDir(FigureEngine& e) {
  if (!e.settingsDir.empty()) return;
  e.settingsDir = platform::programFolder() + "vis/orbelle/";
  e.settingsDirIsFallback = true;
}

}  // namespace orbelle
