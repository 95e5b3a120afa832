// The plug-in list of the settings dialog.
#include <strings.h>

#include "engine/bass_sfx.h"
#include "settings/form_settings.h"

namespace host {

// An unknown kind gives an empty text, which AddPlugin takes as a sign to add no sub-item.
std::string pluginKindText(int32_t kind) {
  switch (kind) {
    case BASS_SFX_SONIQUE: return "Sonique";
    case BASS_SFX_WINAMP: return "Winamp";
    case BASS_SFX_WMP: return "Windows Media Player";
    case BASS_SFX_BBP: return "BassBox";
    default: return {};
  }
}

int TListView::FindCaption(int start, const std::string& text) const {
  const int count = static_cast<int>(Items.size());
  if (count == 0) return -1;
  if (start < 0 || start >= count) start = 0;
  for (int step = 0; step < count; ++step) {
    // The search wraps past the end: with 3 items and start 2 it looks at 2, 0, 1, each item once.
    const int index = (start + step) % count;
    if (strcasecmp(Items[index].Caption.c_str(), text.c_str()) == 0) return index;
  }
  return -1;
}

void TFormSettings::ScanVisualizationPlugins() {
  // Cleared first so that a second scan does not list everything twice.
  ListViewPlugins.Clear();
  scanPluginFolders(ConfigPath, [this](const PluginEntry& plugin) {
    AddPlugin(plugin);
    return true;
  });
}

void TFormSettings::AddPlugin(const PluginEntry& plugin) {
  TListItem item;
  item.Caption = plugin.caption;
  if (std::string kindText = pluginKindText(plugin.kind); !kindText.empty())
    item.SubItems.push_back(std::move(kindText));
  // Captions can repeat, so the item carries the path and kind that tell two plug-ins apart.
  item.Data = {plugin.fileName, plugin.kind};
  ListViewPlugins.Items.push_back(std::move(item));
}

}  // namespace host
