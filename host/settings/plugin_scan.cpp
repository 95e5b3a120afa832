// The plug-in list of the settings dialog: the folder scan and starting the selected plug-in.
#include <strings.h>
#include <sys/stat.h>

#include "settings/form_settings.h"

namespace host {

const std::vector<PluginFolder> PluginFolders = {
    {"Sonique Plugins", "*.svp", false},
    {"WinAmp Plugins", "*.dll", true},
    {"BassBox Plugins", "*.dll", false},
    {"Window Media Player Plugins", "*.dll", false},
};

std::string pluginKindText(int32_t kind) {
  switch (kind) {
    case VisPluginSonique: return "Sonique";
    case VisPluginWinamp: return "Winamp";
    case VisPluginWindowsMediaPlayer: return "Windows Media Player";
    case VisPluginBassBox: return "BassBox";
    default: return {};
  }
}

int TListView::FindCaption(int start, const std::string& text) const {
  const int count = static_cast<int>(Items.size());
  if (count == 0) return -1;
  if (start < 0 || start >= count) start = 0;
  for (int step = 0; step < count; ++step) {
    const int index = (start + step) % count;
    if (strcasecmp(Items[index].Caption.c_str(), text.c_str()) == 0) return index;
  }
  return -1;
}

void TFormSettings::ScanVisualizationPlugins() {
  ListViewPlugins.Clear();
  LoadingWAPlugins = false;
  for (const PluginFolder& folder : PluginFolders) {
    try {
      FilesProcess1.Path = ConfigPath + folder.subFolder;
      FilesProcess1.Criteria = folder.mask;
      LoadingWAPlugins = folder.winampKind;
      FilesProcess1.Execute();
    } catch (...) {
      // One folder's failure does not stop the scan of the next.
    }
  }
}

void TFormSettings::PluginFileFound(TFilesProcess* /*Sender*/, const std::string& FileName,
                                    int64_t /*Progress*/, bool& /*Abort*/) {
  try {
    if (LoadingWAPlugins) {
      // Listed by its version information's "FileDescription"; ELF files carry none, so the
      // caption is the file name without folder and without its last extension.
      std::string caption = FileName.substr(FileName.find_last_of('/') + 1);
      if (const size_t dot = caption.find_last_of('.'); dot != std::string::npos)
        caption.erase(dot);
      AddPlugin(caption, VisPluginWinamp, FileName);
      return;
    }
    // Loading opens the file: a named pipe or device in the folder would block the scan.
    struct stat status {};
    if (stat(FileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    const HSFX handle = BASS_SFX_PluginCreateW(FileName.c_str(), nullptr, 100, 100, 0);
    if (handle == 0) return;
    try {
      const char* name = BASS_SFX_PluginGetNameW(handle);
      if (name && *name) AddPlugin(name, BASS_SFX_PluginGetType(handle), FileName);
    } catch (...) {
    }
    BASS_SFX_PluginFree(handle);
  } catch (...) {
    // A file that cannot be listed is left out.
  }
}

void TFormSettings::AddPlugin(const std::string& caption, int32_t kind,
                              const std::string& fileName) {
  TListItem item;
  item.Caption = caption;
  if (std::string kindText = pluginKindText(kind); !kindText.empty())
    item.SubItems.push_back(std::move(kindText));
  item.Data = {fileName, kind};
  ListViewPlugins.Items.push_back(std::move(item));
}

bool TFormSettings::StartSelectedPlugin(engine::PixelSink* window, int clientWidth,
                                        int clientHeight, uint32_t channel) {
  BASS_SFX_PluginFree(ActivePluginHandle);
  ActivePluginHandle = 0;
  RenderHandle = window;
  RenderChannel = channel;
  const TListItem* selected = ListViewPlugins.Selected();
  if (!selected) return true;  // no plug-in listed: the saver stays black
  ActivePluginHandle = BASS_SFX_PluginCreateW(selected->Data.FileName.c_str(), RenderHandle,
                                              clientWidth, clientHeight, 0);
  if (ActivePluginHandle == 0) return false;
  BASS_SFX_PluginStart(ActivePluginHandle);
  return true;
}

}  // namespace host
