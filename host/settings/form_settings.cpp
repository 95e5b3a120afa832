/*
 * Fills the settings dialog's controls from the audio devices and the settings file, and writes
 * them back when the user saves. The constructor sets captions and ranges, then FormCreate lists
 * devices, inputs and plug-ins; LoadSettings comes after that, because it looks up stored names
 * and indexes in those lists. The handlers keep dependent controls in step: a setter on a control
 * runs no handler by itself, so code that changes a control calls the matching handler too. Screen
 * values and stored values differ in places, such as the display number, which is 1-based here and
 * 0-based in the file.
 */
#include "settings/form_settings.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "audio/bass.h"
#include "engine/bass_sfx.h"
#include "platform/app_folders.h"
#include "settings/settings_file.h"
#include "settings/shuffle_settings.h"
#include "settings/wasapi_devices.h"

namespace host {

namespace {

// Captions of the dialog, as the user sees them.
constexpr const char* DefaultAudioDevice = "Default audio device";
constexpr const char* NoWASAPIDevice = "No compatible device found.";

}  // namespace

TFormSettings::TFormSettings() : TFormSettings(platform::programFolder()) {}

// The order inside matters: ranges are set before values, siblings before a radio button is
// checked, and ConfigPath before FormCreate, whose plug-in scan works under that folder.
TFormSettings::TFormSettings(const std::string& programFolder) {
  PageControl1.Pages = {&TabSheetPlugins, &TabSheetSettings};
  TabSheetPlugins.Caption = " Select plugin ";
  TabSheetSettings.Caption = " Settings ";
  GroupBoxPlugins.Caption = " Available plugins: ";
  Label7.Caption = "Note: Most plugins don't support more then stereo audio output mode.";
  ButtonConfig.Caption = "Config...";
  ButtonConfig.Enabled = false;
  ListViewPlugins.Columns = {{"Visualization Plugin Name", 320}, {"Type", 150}};
  ListViewPlugins.Checkboxes = true;
  CheckBoxChangePlugin.Caption = "Change plug-in every";
  SpinEditChangeMinutes.MinValue = ShuffleSettings::MinMinutes;
  SpinEditChangeMinutes.MaxValue = ShuffleSettings::MaxMinutes;
  // SetValue clamps against the limits in force at the time of the call, so both limits are set
  // first.
  SpinEditChangeMinutes.SetValue(ShuffleSettings::DefaultMinutes);
  LabelChangeMinutes.Caption = "minutes";
  RadioButtonChangeAmongAll.Caption = "among all plug-ins";
  RadioButtonChangeAmongTicked.Caption = "among the ticked plug-ins";
  // The siblings are pointers to members of this same object, which is one reason the form cannot
  // be copied.
  RadioButtonChangeAmongAll.Siblings = {&RadioButtonChangeAmongTicked};
  RadioButtonChangeAmongTicked.Siblings = {&RadioButtonChangeAmongAll};
  RadioButtonChangeAmongAll.SetChecked(true);
  // The box starts unchecked, so this disables the minutes and both choices from the start.
  CheckBoxChangePluginClick();
  Label1.Caption = "Audio device:";
  RadioButtonDirectSound.Caption = "Direct Sound:";
  RadioButtonWASAPI.Caption = "WASAPI:";
  RadioButtonDirectSound.Siblings = {&RadioButtonWASAPI};
  RadioButtonWASAPI.Siblings = {&RadioButtonDirectSound};
  RadioButtonDirectSound.SetChecked(true);
  ComboBoxDevice.DropDownCount = 32;
  ComboBoxWASAPIDevice.DropDownCount = 32;
  Label5.Caption = "Audio channel used for visualization:";
  Label2.Caption = "Display number for visualisation:";
  SpinEditDisplayNumber.MinValue = 1;
  SpinEditDisplayNumber.MaxValue = 1000;
  SpinEditDisplayNumber.SetValue(1);
  CheckBoxBlank.Caption = "Blank other displays";
  CheckBoxBlank.Checked = true;
  CheckBoxNormaliseLevel.Caption = "Follow the music, not the volume";
  CheckBoxNormaliseLevel.Checked = true;
  // The Windows text named "C:\Windows\Plugins\"; here the folder sits beside the program.
  Label3.Caption =
      "Any supported plugin, BASSBox, Sonique, WinAmp or Window Media Player plugins, should be "
      "copied in the " + programFolder + "Plugins/ folder.";
  Label3.WordWrap = true;
  Button1.Caption = "Save And Close";
  ConfigPath = pluginRoot(programFolder);
  FormCreate();
}

// ListInputs only appends, so the channel list is cleared before it. ComboBoxChannelChange then
// applies the input that ListInputs left selected.
void TFormSettings::FormCreate() {
  PageControl1.ActivePageIndex = 0;
  ListRecordingDevices();
  ComboBoxChannel.Clear();
  ListInputs();
  ComboBoxChannelChange();
  ListWASAPIDevices();
  ScanVisualizationPlugins();
}

// Item 0 is the default device, so recording device i sits at item i + 1. ComboBoxDeviceChange
// undoes this shift.
void TFormSettings::ListRecordingDevices() {
  ComboBoxDevice.Clear();
  ComboBoxDevice.Items.push_back(DefaultAudioDevice);
  try {
    BASS_DEVICEINFO info{};
    for (int i = 0; BASS_RecordGetDeviceInfo(i, &info); ++i)
      ComboBoxDevice.Items.push_back(info.name ? info.name : "");
  } catch (const std::exception&) {
    // No memory for another name: the list ends where listing failed.
  }
}

// The inputs of the current recording device; the last one that is on ends up selected.
void TFormSettings::ListInputs() {
  // Item j must stand for input j, which holds only if the caller has cleared the list. The first
  // input without a name ends the loop.
  for (int j = 0;; ++j) {
    const char* name = BASS_RecordGetInputName(j);
    if (!name) break;
    ComboBoxChannel.Items.push_back(name);
    if ((BASS_RecordGetInput(j, nullptr) & BASS_INPUT_OFF) == 0) ComboBoxChannel.SetItemIndex(j);
  }
}

void TFormSettings::ComboBoxChannelChange() {
  // The call itself ends the loop: it switches inputs off from 0 upwards until it reports failure
  // for a number. The selected input is switched on afterwards, so it ends as the one left on.
  for (int n = 0; BASS_RecordSetInput(n, BASS_INPUT_OFF, 1.0f); ++n) {
  }
  BASS_RecordSetInput(ComboBoxChannel.ItemIndex(), BASS_INPUT_ON, 1.0f);
}

void TFormSettings::ComboBoxDeviceChange() {
  // Item 3 is recording device 2, and item 0, the default device, becomes -1. The inputs belong to
  // the device, so they are listed again after the switch.
  BASS_RecordSetDevice(ComboBoxDevice.ItemIndex() - 1);
  ComboBoxChannel.Clear();
  ListInputs();
  ComboBoxChannelChange();
}

void TFormSettings::ListWASAPIDevices() {
  WASAPIInputDevices devices = listWASAPIInputDevices();
  ComboBoxWASAPIDevice.Clear();
  ComboBoxWASAPIDevice.Items = std::move(devices.names);
  // The table follows the list; listing again must not leave numbers of the old list behind.
  WASAPIDeviceNumbers = std::move(devices.numbers);
  SelectedWASAPIDevice = 0;
  if (devices.defaultItem >= 0) DefaultWASAPIDeviceName = devices.defaultName;
  // Without a default device defaultItem is negative and the first item is chosen. In an empty
  // list index 0 is out of range, which leaves no selection.
  ComboBoxWASAPIDevice.SetItemIndex(std::max(devices.defaultItem, 0));
  if (ComboBoxWASAPIDevice.Items.empty()) {
    RadioButtonWASAPI.Enabled = false;
    // The placeholder goes into the list after the numbers were stored, so WASAPIDeviceNumbers
    // stays empty and the item has no device number.
    ComboBoxWASAPIDevice.Items.push_back(NoWASAPIDevice);
    ComboBoxWASAPIDevice.SetItemIndex(0);
    ComboBoxWASAPIDevice.Enabled = false;
  }
}

void TFormSettings::LoadSettings(bool /*startUp*/) {
  namespace keys = settings_keys;
  const SettingsFile file;
  if (const std::string problem = file.readProblem(); !problem.empty())
    Message("The stored settings cannot be read (" + problem + "); the defaults are shown.");
  try {
    SelectPlugin(ListViewPlugins.FindCaption(0, file.readString(keys::ActivePlugin, "")));
    // A stored name that is not listed gives -1, and the first plug-in is taken instead. With an
    // empty list nothing is selected.
    if (ListViewPlugins.ItemIndex() < 0) SelectPlugin(0);
  } catch (const std::exception&) {
    // No memory for the selected plug-in's texts: keep whatever selection there is.
  }
  ComboBoxDevice.SetItemIndex(file.readInteger(keys::AudioDevice, 0));
  ComboBoxChannel.SetItemIndex(file.readInteger(keys::Channel, 0));
  // 64-bit so that a stored 2147483647 does not overflow; the spin edit clamps to 1..1000.
  const int64_t display = int64_t{file.readInteger(keys::DisplayNumber, 0)} + 1;
  // The upper limit is applied before the cast, while the value is still 64-bit: a stored
  // 2147483647 becomes 2147483648 and then 1000. Low values fit an int and are raised by SetValue:
  // a stored -5 becomes -4 and then 1.
  SpinEditDisplayNumber.SetValue(static_cast<int>(
      display > SpinEditDisplayNumber.MaxValue ? SpinEditDisplayNumber.MaxValue : display));
  CheckBoxBlank.Checked = file.readBool(keys::BlankOtherDisplays, true);
  CheckBoxNormaliseLevel.Checked = file.readBool(keys::NormaliseLevel, true);
  // The second call decides when both are stored as true: checking WASAPI unchecks Direct Sound.
  // When both are stored as false, neither stays checked, since unchecking one leaves its sibling
  // alone.
  RadioButtonDirectSound.SetChecked(file.readBool(keys::UseDirectSound, false));
  RadioButtonWASAPI.SetChecked(file.readBool(keys::UseWASAPI, true));

  int item = ComboBoxWASAPIDevice.IndexOf(
      file.readString(keys::AudioDeviceWASAPI, DefaultWASAPIDeviceName));
  // A stored device that is not in the list gives way to the default one; if that is not found
  // either, the list has no selection.
  if (item < 0) item = ComboBoxWASAPIDevice.IndexOf(DefaultWASAPIDeviceName);
  ComboBoxWASAPIDevice.SetItemIndex(item);
  // "No compatible device found." is an item without a device number.
  item = ComboBoxWASAPIDevice.ItemIndex();
  if (item >= 0 && static_cast<size_t>(item) < WASAPIDeviceNumbers.size())
    SelectedWASAPIDevice = WASAPIDeviceNumbers[item];
  RadioButtonDirectSoundClick();

  const ShuffleSettings shuffle = readShuffleSettings(file);
  CheckBoxChangePlugin.Checked = shuffle.changePlugin;
  SpinEditChangeMinutes.SetValue(shuffle.everyMinutes);
  (shuffle.amongTicked ? RadioButtonChangeAmongTicked : RadioButtonChangeAmongAll).SetChecked(true);
  // The leftovers and ticks are rebuilt from nothing, so loading twice neither doubles entries nor
  // keeps old ticks.
  UnlistedTickedPlugins.clear();
  for (TListItem& listed : ListViewPlugins.Items) listed.Checked = false;
  // Ticks are matched by path relative to the plug-in root, not by caption, since two plug-ins may
  // share a name.
  for (const std::string& ticked : shuffle.ticked) {
    bool found = false;
    for (TListItem& listed : ListViewPlugins.Items)
      if (relativeToRoot(ConfigPath, listed.Data.FileName) == ticked) listed.Checked = found = true;
    if (!found) UnlistedTickedPlugins.push_back(ticked);
  }
  CheckBoxChangePluginClick();
}

bool TFormSettings::SaveSettings() {
  namespace keys = settings_keys;
  SettingsFile file;
  if (const TListItem* selected = ListViewPlugins.Selected()) {
    file.writeString(keys::ActivePlugin, selected->Caption);
    // Loading picks the first plug-in of a name; so does the saver with the stored file.
    const int first = ListViewPlugins.FindCaption(0, selected->Caption);
    // The search cannot fail, because the selected item itself matches. If items 2 and 5 share a
    // name and 5 is selected, the file of item 2 is stored.
    file.writeString(keys::ActivePluginFile, ListViewPlugins.Items[first].Data.FileName);
  }
  file.writeInteger(keys::AudioDevice, ComboBoxDevice.ItemIndex());
  file.writeInteger(keys::Channel, ComboBoxChannel.ItemIndex());
  // Display 1 on screen is stored as 0; LoadSettings adds the 1 again.
  file.writeInteger(keys::DisplayNumber, SpinEditDisplayNumber.Value() - 1);
  file.writeBool(keys::BlankOtherDisplays, CheckBoxBlank.Checked);
  file.writeBool(keys::UseDirectSound, RadioButtonDirectSound.Checked());
  file.writeBool(keys::UseWASAPI, RadioButtonWASAPI.Checked());
  file.writeString(keys::AudioDeviceWASAPI, ComboBoxWASAPIDevice.Text());
  file.writeBool(keys::NormaliseLevel, CheckBoxNormaliseLevel.Checked);
  ShuffleSettings shuffle;
  shuffle.changePlugin = CheckBoxChangePlugin.Checked;
  shuffle.everyMinutes = SpinEditChangeMinutes.Value();
  shuffle.amongTicked = RadioButtonChangeAmongTicked.Checked();
  for (const TListItem& listed : ListViewPlugins.Items)
    if (listed.Checked) shuffle.ticked.push_back(relativeToRoot(ConfigPath, listed.Data.FileName));
  shuffle.ticked.insert(shuffle.ticked.end(), UnlistedTickedPlugins.begin(),
                        UnlistedTickedPlugins.end());
  writeShuffleSettings(file, shuffle);
  // The writes above take effect in the file through commit, and error is read after it so that
  // SaveError describes this attempt.
  const bool written = file.commit();
  SaveError = file.error();
  return written;
}

// With neither button checked, the enabled states stay as they are.
void TFormSettings::RadioButtonDirectSoundClick() {
  if (RadioButtonDirectSound.Checked()) {
    ComboBoxDevice.Enabled = true;
    Label5.Enabled = true;
    ComboBoxChannel.Enabled = true;
    ComboBoxWASAPIDevice.Enabled = false;
  } else if (RadioButtonWASAPI.Checked()) {
    ComboBoxDevice.Enabled = false;
    Label5.Enabled = false;
    ComboBoxChannel.Enabled = false;
    // Without a WASAPI device the list holds only the "none found" item and stays disabled.
    ComboBoxWASAPIDevice.Enabled = RadioButtonWASAPI.Enabled;
  }
}

void TFormSettings::ListViewPluginsSelectItem(int index, bool selected) {
  // The index is checked before the item is read, so -1 or an index past the end just disables the
  // button.
  ButtonConfig.Enabled = selected && index >= 0 &&
                         static_cast<size_t>(index) < ListViewPlugins.Items.size() &&
                         ListViewPlugins.Items[index].Data.PluginType == BASS_SFX_WINAMP;
}

void TFormSettings::CheckBoxChangePluginClick() {
  const bool changing = CheckBoxChangePlugin.Checked;
  SpinEditChangeMinutes.Enabled = changing;
  LabelChangeMinutes.Enabled = changing;
  RadioButtonChangeAmongAll.Enabled = changing;
  RadioButtonChangeAmongTicked.Enabled = changing;
}

void TFormSettings::SelectPlugin(int index) {
  // SetItemIndex turns an index outside the list into -1. The handler is given the index read
  // back, not the argument, so it sees the selection that really resulted.
  ListViewPlugins.SetItemIndex(index);
  ListViewPluginsSelectItem(ListViewPlugins.ItemIndex(), ListViewPlugins.ItemIndex() >= 0);
}

void TFormSettings::Button1Click() {
  if (!SaveSettings()) {
    Message("The settings were not saved: " + SaveError + ".");
    return;
  }
  if (OnClose) OnClose();
}

void TFormSettings::Message(const std::string& text) {
  if (OnMessage) OnMessage(text);
  else std::fprintf(stderr, "ssKelvara: %s\n", text.c_str());
}

}  // namespace host
