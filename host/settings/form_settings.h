#pragma once
// TFormSettings: the settings dialog as a toolkit-free model. Its controls are plain objects
// (settings/controls.h) and its handlers work on them, so that the same object serves as the
// visible dialog in settings mode (a GTK view mirrors it, settings/gtk) and as the hidden
// holder of the stored choice in saver mode.
//
// Lifetime: construction runs FormCreate: it lists the recording devices and inputs of the
// current recording device and the WASAPI devices through the audio layer (audio/bass.h), and
// scans the plug-in folders under ConfigPath through the plug-in engine. The audio layer must
// have been opened (BASS_Init, BASS_RecordInit) before. Everything runs on the caller's thread.
//
// Saver use:
//   host::TFormSettings settings;           // lists devices, scans plug-ins
//   settings.LoadSettings(false);            // the stored choice
//   settings.RadioButtonDirectSound.Checked() / RadioButtonWASAPI.Checked()
//   settings.ComboBoxDevice.ItemIndex(), ComboBoxChannel.ItemIndex(), SelectedWASAPIDevice
//   if (!settings.StartSelectedPlugin(window, width, height, channel)) show the error;
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/bass_sfx.h"
#include "files/files_process.h"
#include "settings/controls.h"

namespace host {

// The plug-in folders under ConfigPath, in scan order, with their masks.
struct PluginFolder {
  const char* subFolder;
  const char* mask;
  bool winampKind;  // listed from the file alone, kind Winamp; the others through the engine
};
extern const std::vector<PluginFolder> PluginFolders;

// "Sonique", "Winamp", "Windows Media Player", "BassBox"; empty for any other code.
std::string pluginKindText(int32_t kind);

class TFormSettings {
 public:
  // programFolder: the folder of the program file, ending in '/'; the plug-in root ConfigPath is
  // its "Plugins/" folder.
  explicit TFormSettings(const std::string& programFolder);
  TFormSettings();  // the running program's folder
  ~TFormSettings();
  TFormSettings(const TFormSettings&) = delete;
  TFormSettings& operator=(const TFormSettings&) = delete;

  // --- Form -------------------------------------------------------------------------------------
  std::string Caption = "Kelvara Settings";
  int ClientWidth = 528;   // pixels
  int ClientHeight = 333;  // pixels
  // Called by Button1Click after saving; the view closes the window.
  std::function<void()> OnClose;

  // --- Controls ---------------------------------------------------------------------------------
  TPageControl PageControl1;
  TTabSheet TabSheetPlugins;   // " Select plugin "
  TTabSheet TabSheetSettings;  // " Settings "
  TGroupBox GroupBoxPlugins;   // " Available plugins: "
  TLabel Label7;
  TButton ButtonConfig;
  TListView ListViewPlugins;
  TLabel Label1;
  TRadioButton RadioButtonDirectSound;
  TComboBox ComboBoxDevice;
  TRadioButton RadioButtonWASAPI;
  TComboBox ComboBoxWASAPIDevice;
  TLabel Label5;
  TComboBox ComboBoxChannel;
  TLabel Label2;
  TSpinEdit SpinEditDisplayNumber;
  TCheckBox CheckBoxBlank;
  TLabel Label3;
  TButton Button1;
  TFilesProcess FilesProcess1;

  // --- Fields -----------------------------------------------------------------------------------
  std::string ConfigPath;  // plug-in root folder, ending in '/'
  bool LoadingWAPlugins = false;
  engine::PixelSink* RenderHandle = nullptr;  // where the running plug-in draws
  uint32_t RenderChannel = 0;                 // engine channel given at plug-in start
  HSFX ActivePluginHandle = 0;                // engine handle of the running plug-in; 0: none
  // One WASAPI device number per item of ComboBoxWASAPIDevice, in list order.
  std::vector<int32_t> WASAPIDeviceNumbers;
  std::string DefaultWASAPIDeviceName;
  int32_t SelectedWASAPIDevice = 0;  // device number for BASS_WASAPI_Init

  // --- Handlers ---------------------------------------------------------------------------------
  void FormCreate();
  void FormDestroy() {}
  // Reads the settings file into the controls. startUp changes nothing.
  void LoadSettings(bool startUp);
  // Writes the controls to the settings file; false when the file could not be written.
  bool SaveSettings();
  void ListWASAPIDevices();
  // Applies the selected input of ComboBoxChannel to the recording device at once.
  void ComboBoxChannelChange();
  // A change of either device list: makes the selected recording device current and re-lists
  // its inputs.
  void ComboBoxDeviceChange();
  // A click on either radio button: enables the controls of the selected capture method.
  void RadioButtonDirectSoundClick();
  void ListViewPluginsSelectItem(int index, bool selected);
  // "Save And Close".
  void Button1Click();
  void ScanVisualizationPlugins();
  void PluginFileFound(TFilesProcess* Sender, const std::string& FileName, int64_t Progress,
                       bool& Abort);

  // Selects a plug-in list item as a user's click does (and runs ListViewPluginsSelectItem).
  void SelectPlugin(int index);

  // Frees the running plug-in and starts the selected one in `window` (clientWidth x
  // clientHeight pixels) with the engine channel `channel`. With no plug-in listed nothing is
  // started and the result is true: the saver stays black. False when the selected plug-in could
  // not be created; the caller shows "Error while starting visualization plugin.".
  bool StartSelectedPlugin(engine::PixelSink* window, int clientWidth, int clientHeight,
                           uint32_t channel);

 private:
  void ListRecordingDevices();
  void ListInputs();
  void AddPlugin(const std::string& caption, int32_t kind, const std::string& fileName);
};

}  // namespace host
