#pragma once
// TFormSettings: the settings dialog as a toolkit-free model. Its controls are plain objects
// (settings/controls.h) and its handlers work on them; in settings mode a GTK view mirrors it
// on screen (settings/gtk). The saver does not use it: it reads the settings file itself
// (saver/saver_session.h).
//
// Lifetime: construction runs FormCreate: it lists the recording devices and inputs of the
// current recording device and the WASAPI devices through the audio layer (audio/bass.h), and
// scans the plug-in folders under ConfigPath (catalog/plugin_folders.h), loading each plug-in
// once through the engine. The audio layer must have been opened (BASS_Init, BASS_RecordInit)
// before. Everything runs on the caller's thread.
//
//   host::TFormSettings settings;   // lists devices, scans plug-ins
//   settings.LoadSettings(true);    // the stored choice
//   ... the user changes the controls ...
//   settings.Button1Click();        // "Save And Close"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/controls.h"
#include "catalog/plugin_folders.h"

namespace host {

// "Sonique", "Winamp", "Windows Media Player", "BassBox" for the codes of BassSfxPluginType;
// empty for any other code.
std::string pluginKindText(int32_t kind);

class TFormSettings {
 public:
  // programFolder: the folder of the program file, ending in '/'; the plug-in root ConfigPath is
  // its "Plugins/" folder.
  explicit TFormSettings(const std::string& programFolder);
  TFormSettings();  // the running program's folder
  ~TFormSettings() = default;
  TFormSettings(const TFormSettings&) = delete;
  TFormSettings& operator=(const TFormSettings&) = delete;

  // --- Form -------------------------------------------------------------------------------------
  std::string Caption = "Kelvara Settings";
  int ClientWidth = 528;   // pixels
  int ClientHeight = 333;  // pixels
  // Called by Button1Click after saving; the view closes the window.
  std::function<void()> OnClose;
  // Shows a message to the user (a message box in settings mode); unset: stderr only.
  std::function<void(const std::string& text)> OnMessage;

  // --- Controls ---------------------------------------------------------------------------------
  TPageControl PageControl1;
  TTabSheet TabSheetPlugins;   // " Select plugin "
  TTabSheet TabSheetSettings;  // " Settings "
  TGroupBox GroupBoxPlugins;   // " Available plugins: "
  TLabel Label7;
  TButton ButtonConfig;
  TListView ListViewPlugins;  // with ticks: the plug-ins a shuffle may change to
  // The shuffle, below the list: "Change plug-in every" [1..60] "minutes", "among all plug-ins"
  // or "among the ticked plug-ins".
  TCheckBox CheckBoxChangePlugin;
  TSpinEdit SpinEditChangeMinutes;
  TLabel LabelChangeMinutes;
  TRadioButton RadioButtonChangeAmongAll;
  TRadioButton RadioButtonChangeAmongTicked;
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
  TCheckBox CheckBoxNormaliseLevel;  // "Normalise level"
  TLabel Label3;
  TButton Button1;

  // --- Fields -----------------------------------------------------------------------------------
  std::string ConfigPath;  // plug-in root folder, ending in '/'
  // One WASAPI device number per item of ComboBoxWASAPIDevice, in list order.
  std::vector<int32_t> WASAPIDeviceNumbers;
  std::string DefaultWASAPIDeviceName;
  int32_t SelectedWASAPIDevice = 0;  // device number for BASS_WASAPI_Init
  // Stored ticks of plug-ins that this scan did not list (a file missing for a while): saved
  // again as they were, so that a tick is not lost while its plug-in is away.
  std::vector<std::string> UnlistedTickedPlugins;

  // --- Handlers ---------------------------------------------------------------------------------
  void FormCreate();
  void FormDestroy() {}
  // Reads the settings file into the controls. startUp changes nothing. A file that cannot be
  // read (not a regular file, too large) leaves the defaults, and OnMessage says why.
  void LoadSettings(bool startUp);
  // Writes the controls to the settings file; false when the file could not be written, and
  // SaveError then says what failed. Beside the selected plug-in's name it stores the file that
  // the name stands for (the first listed plug-in of that name), so that the saver can open it
  // without a scan.
  bool SaveSettings();
  std::string SaveError;
  void ListWASAPIDevices();
  // Applies the selected input of ComboBoxChannel to the recording device at once.
  void ComboBoxChannelChange();
  // A change of either device list: makes the selected recording device current and re-lists
  // its inputs.
  void ComboBoxDeviceChange();
  // A click on either radio button: enables the controls of the selected capture method.
  void RadioButtonDirectSoundClick();
  void ListViewPluginsSelectItem(int index, bool selected);
  // A click on "Change plug-in every": the minutes and the choice of plug-ins follow it.
  void CheckBoxChangePluginClick();
  // "Save And Close": closes the dialog once the settings are written; when they cannot be,
  // the dialog stays open and OnMessage says what failed, so the user's choice is not lost.
  void Button1Click();
  void ScanVisualizationPlugins();

  // Selects a plug-in list item as a user's click does (and runs ListViewPluginsSelectItem).
  void SelectPlugin(int index);

 private:
  void ListRecordingDevices();
  void ListInputs();
  void AddPlugin(const PluginEntry& plugin);
  void Message(const std::string& text);
};

}  // namespace host
