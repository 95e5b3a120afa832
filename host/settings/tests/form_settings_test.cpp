// The settings dialog model over a fake audio layer: device and input lists, loading, saving
// and the handlers.
#include "settings/form_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "settings_fixture.h"

namespace {

using host_testing::SettingsFixture;

// Gives each test three Winamp-kind files, which are listed as Alpha, Beta and Gamma at indices 0,
// 1 and 2. The index checks in the tests below rely on that order.
class FormSettings : public SettingsFixture {
 protected:
  FormSettings() {
    // Winamp-kind files are listed from the file alone, so these need not be libraries.
    for (const char* name : {"Alpha.dll", "Beta.dll", "Gamma.dll"})
      addPluginFile(std::string("WinAmp Plugins/") + name);
  }
};

// Collects the captions in list order, so that one comparison checks the number of items, their
// order and their text.
std::vector<std::string> captions(const host::TListView& list) {
  std::vector<std::string> result;
  for (const host::TListItem& item : list.Items) result.push_back(item.Caption);
  return result;
}

TEST_F(FormSettings, CreationListsDevicesInputsAndWASAPIDevices) {
  auto form = openForm();
  EXPECT_EQ(form->ComboBoxDevice.Items,
            (std::vector<std::string>{"Default audio device", "Built-in Microphone", "USB Headset"}));
  EXPECT_EQ(form->ComboBoxChannel.Items,
            (std::vector<std::string>{"Front Microphone", "Rear Microphone", "Line In"}));
  EXPECT_EQ(form->ComboBoxChannel.ItemIndex(), 1) << "the input that is on";
  // Only enabled input devices; the table maps list items to device numbers.
  EXPECT_EQ(form->ComboBoxWASAPIDevice.Items,
            (std::vector<std::string>{"Built-in Microphone", "Monitor of Speakers",
                                      "Monitor of HDMI"}));
  // List index and device number differ: device 1 is not listed, so item 1 stands for device 2 and
  // item 2 for device 3. Code that used the index as a number would open the wrong device.
  EXPECT_EQ(form->WASAPIDeviceNumbers, (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(form->DefaultWASAPIDeviceName, "Monitor of Speakers") << "the last default wins";
  EXPECT_EQ(form->ComboBoxWASAPIDevice.ItemIndex(), 1);
  EXPECT_EQ(captions(form->ListViewPlugins), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(form->PageControl1.ActivePageIndex, 0);
  EXPECT_TRUE(form->RadioButtonWASAPI.Enabled);
}

TEST_F(FormSettings, FreshSystemSelectsWASAPIDefaultDeviceMonitorOneBlankingAndFirstPlugin) {
  // Nothing has been stored yet, so what the controls show after loading are the defaults.
  auto form = openForm();
  form->LoadSettings(true);
  EXPECT_TRUE(form->RadioButtonWASAPI.Checked());
  EXPECT_FALSE(form->RadioButtonDirectSound.Checked());
  EXPECT_EQ(form->ComboBoxWASAPIDevice.Text(), "Monitor of Speakers");
  // The selected item is number 1 in the list; the table turns it into device 2.
  EXPECT_EQ(form->SelectedWASAPIDevice, 2);
  // The control counts displays from 1 while the file counts from 0, as the saving tests show.
  EXPECT_EQ(form->SpinEditDisplayNumber.Value(), 1);
  EXPECT_TRUE(form->CheckBoxBlank.Checked);
  EXPECT_TRUE(form->CheckBoxNormaliseLevel.Checked) << "quiet music is raised unless turned off";
  EXPECT_EQ(form->ListViewPlugins.ItemIndex(), 0);
  EXPECT_EQ(form->ComboBoxDevice.ItemIndex(), 0);
  // Creation had selected input 1, the one that is on. Loading replaces that with the default for
  // a missing key.
  EXPECT_EQ(form->ComboBoxChannel.ItemIndex(), 0);
  // WASAPI chosen: the recording controls are off, the WASAPI list on.
  EXPECT_FALSE(form->ComboBoxDevice.Enabled);
  EXPECT_FALSE(form->ComboBoxChannel.Enabled);
  EXPECT_FALSE(form->Label5.Enabled);
  EXPECT_TRUE(form->ComboBoxWASAPIDevice.Enabled);
  EXPECT_TRUE(readSettings().empty()) << "loading writes nothing";
}

TEST_F(FormSettings, StoredPluginIsSelectedByCaptionIgnoringCase) {
  struct Case {
    const char* stored;
    int selected;
  };
  // The whole caption has to match: "Bet" is just the beginning of "Beta" and falls back to the
  // first plug-in, as does the name of a plug-in that is gone.
  const Case cases[] = {{"Beta", 1}, {"gAMMA", 2}, {"Removed Plugin", 0}, {"", 0}, {"Bet", 0}};
  // One form serves all cases, so a fallback to 0 also shows that the selection of the case
  // before, such as 2 after "gAMMA", does not linger.
  auto form = openForm();
  for (const Case& c : cases) {
    writeSettings(std::string("[Settings]\nActivePlugin=") + c.stored + "\n");
    form->LoadSettings(false);
    EXPECT_EQ(form->ListViewPlugins.ItemIndex(), c.selected) << "stored " << c.stored;
    EXPECT_TRUE(form->ButtonConfig.Enabled) << "a Winamp-kind plug-in is selected";
  }
}

TEST_F(FormSettings, RadioFlagsLoadAsOneMethodOrNeither) {
  struct Case {
    const char* directSound;
    const char* wasapi;
    bool directSoundChecked, wasapiChecked;
  };
  // When both flags are on, WASAPI wins. Any number other than 0 counts as on, so "7" with "-1" is
  // such a pair. Text that is no number gives the key's default, which is off for Direct Sound and
  // on for WASAPI; "1" with "no" therefore ends as WASAPI too.
  const Case cases[] = {
      {"1", "0", true, false},  {"1", "1", false, true}, {"0", "1", false, true},
      {"0", "0", false, false}, {"abc", "", false, true}, {"7", "-1", false, true},
      {"1", "no", false, true},
  };
  for (const Case& c : cases) {
    writeSettings(std::string("[Settings]\nUse Direct Sound=") + c.directSound +
                  "\nUse WASAPI=" + c.wasapi + "\n");
    // A new form for each case, because with neither flag on the controls keep their earlier
    // state, and that must be the state after creation rather than the one left by the previous
    // case.
    auto form = openForm();
    form->LoadSettings(false);
    const std::string label = std::string(c.directSound) + "/" + c.wasapi;
    EXPECT_EQ(form->RadioButtonDirectSound.Checked(), c.directSoundChecked) << label;
    EXPECT_EQ(form->RadioButtonWASAPI.Checked(), c.wasapiChecked) << label;
    // Neither selected: the controls keep the state they had.
    const bool recordingControls = c.directSoundChecked || !c.wasapiChecked;
    EXPECT_EQ(form->ComboBoxDevice.Enabled, recordingControls) << label;
    EXPECT_EQ(form->ComboBoxChannel.Enabled, recordingControls) << label;
    EXPECT_EQ(form->ComboBoxWASAPIDevice.Enabled, !c.directSoundChecked) << label;
  }
}

// Whatever the file holds, loading gives a usable dialog: defaults where a value is unusable,
// out-of-range indices leave no selection, the monitor number stays within 1..1000.
TEST_F(FormSettings, BadSettingsFilesGiveDefaults) {
  struct Case {
    const char* name;
    // A std::string, because one of the contents includes a NUL byte that would end a plain C
    // string early.
    std::string content;
    int device, channel, display;
    bool blank;
    const char* wasapiDevice;
  };
  // The content that is not INI is given with its length, 20, so that the part after the NUL is
  // kept. The display cases separate two rules: 99999 is a valid number and is limited to 1000,
  // while 99999999999 does not fit into 32 bits, so it counts as no number and gives the default
  // 1. The last case also shows that section and key names are found in any letter case.
  const Case cases[] = {
      {"empty", "", 0, 0, 1, true, "Monitor of Speakers"},
      {"not INI", std::string("\x7f" "ELF\0\1\2garbage\n==\n[\n", 20), 0, 0, 1, true,
       "Monitor of Speakers"},
      {"other section",
       "[Other]\nDisplay number=3\nAudio device WASAPI=Monitor of HDMI\n", 0, 0, 1, true,
       "Monitor of Speakers"},
      {"non-numeric",
       "[Settings]\nAudio device=two\nChannel=1x\nDisplay number=first\nBlank other displays=yes\n",
       0, 0, 1, true, "Monitor of Speakers"},
      {"out of range",
       "[Settings]\nAudio device=9\nChannel=-4\nDisplay number=99999\nBlank other displays=0\n"
       "Audio device WASAPI=Removed Device\n",
       -1, -1, 1000, false, "Monitor of Speakers"},
      {"negative display", "[Settings]\nDisplay number=-7\n", 0, 0, 1, true,
       "Monitor of Speakers"},
      {"largest display", "[Settings]\nDisplay number=2147483647\n", 0, 0, 1000, true,
       "Monitor of Speakers"},
      {"too long a number", "[Settings]\nDisplay number=99999999999\n", 0, 0, 1, true,
       "Monitor of Speakers"},
      {"valid", "[settings]\naudio DEVICE=2\nChannel=0\nDisplay number=2\n"
                "Audio device WASAPI=Monitor of HDMI\n",
       2, 0, 3, true, "Monitor of HDMI"},
  };
  for (const Case& c : cases) {
    writeSettings(c.content);
    // Opened anew so that a default seen here cannot be a value left over from the case before.
    auto form = openForm();
    form->LoadSettings(false);
    // An index past the list, 9, or below it, -4, leaves nothing selected (-1). It is not moved to
    // the nearest item, which would quietly choose another device.
    EXPECT_EQ(form->ComboBoxDevice.ItemIndex(), c.device) << c.name;
    EXPECT_EQ(form->ComboBoxChannel.ItemIndex(), c.channel) << c.name;
    // The stored number counts from 0 and is shown plus one, so 2 appears as 3. The case with
    // 2147483647 covers the largest 32-bit value, where adding one before limiting would overflow.
    EXPECT_EQ(form->SpinEditDisplayNumber.Value(), c.display) << c.name;
    EXPECT_EQ(form->CheckBoxBlank.Checked, c.blank) << c.name;
    // The device is stored by name. A name that is no longer listed, such as "Removed Device",
    // gives the system's default device.
    EXPECT_EQ(form->ComboBoxWASAPIDevice.Text(), c.wasapiDevice) << c.name;
    EXPECT_EQ(form->ListViewPlugins.ItemIndex(), 0) << c.name;
  }
}

TEST_F(FormSettings, NoWASAPIDeviceDisablesTheChoice) {
  // Each of the two devices lacks one condition: the first is an input but not enabled, the second
  // enabled but not an input. They are set before the form is opened because creation fills the
  // list.
  fake.wasapiDevices = {{"Unplugged Line In", "line", BASS_DEVICE_INPUT},
                        {"Speakers", "speakers", BASS_DEVICE_ENABLED}};
  // What saving stores in this state; the item has no device number behind it.
  writeSettings("[Settings]\nAudio device WASAPI=No compatible device found.\n");
  auto form = openForm();
  EXPECT_EQ(form->ComboBoxWASAPIDevice.Items,
            (std::vector<std::string>{"No compatible device found."}));
  EXPECT_EQ(form->ComboBoxWASAPIDevice.ItemIndex(), 0);
  EXPECT_FALSE(form->ComboBoxWASAPIDevice.Enabled);
  EXPECT_FALSE(form->RadioButtonWASAPI.Enabled);
  // The list shows one item but the table is empty, so the item index 0 must not be used to look
  // up a device number.
  EXPECT_TRUE(form->WASAPIDeviceNumbers.empty());
  // The stored text equals the item shown, so loading finds a match. It still must not turn the
  // controls on or take the item for a device.
  form->LoadSettings(false);
  EXPECT_EQ(form->SelectedWASAPIDevice, 0);
  EXPECT_FALSE(form->ComboBoxWASAPIDevice.Enabled);
  EXPECT_FALSE(form->RadioButtonWASAPI.Enabled);
  // Saving works without a device and writes the placeholder text back, which is the state this
  // test began with.
  ASSERT_TRUE(form->SaveSettings());
  EXPECT_NE(readSettings().find("Audio device WASAPI=No compatible device found."),
            std::string::npos);
}

TEST_F(FormSettings, InputChangeAppliesAtOnceWithoutSaving) {
  auto form = openForm();
  form->LoadSettings(false);
  // Drops the calls recorded while the form was opened and loaded, so that the comparison below
  // covers the handler alone.
  fake.setInputCalls.clear();
  form->ComboBoxChannel.SetItemIndex(2);
  // Setting the index does not run the handler; the test calls it as the user's change would.
  // Otherwise the calls below would be recorded twice.
  form->ComboBoxChannelChange();
  // Every input switched off in turn until the layer reports the end, then the chosen one on.
  const std::vector<audio::FakeCaptureBackend::SetInputCall> expected = {
      {0, BASS_INPUT_OFF, 1.0f}, {1, BASS_INPUT_OFF, 1.0f}, {2, BASS_INPUT_OFF, 1.0f},
      {3, BASS_INPUT_OFF, 1.0f}, {2, BASS_INPUT_ON, 1.0f}};
  // The device has inputs 0 to 2, so the call for input 3 is the one that reports the end. It
  // belongs to the expected list because the handler does not know the count beforehand.
  EXPECT_EQ(fake.setInputCalls, expected);
  const auto& inputs = fake.recordDevices[0].inputs;
  EXPECT_FALSE(inputs[0].on);
  EXPECT_FALSE(inputs[1].on);
  EXPECT_TRUE(inputs[2].on);
  // The input is switched in the audio layer only; the file changes when the dialog is saved.
  EXPECT_TRUE(readSettings().empty());
}

// The page the user turned to stays while the handlers of its controls run; an index outside
// the pages changes nothing.
TEST_F(FormSettings, ThePageFollowsTheUsersChange) {
  auto form = openForm();
  ASSERT_EQ(form->PageControl1.ActivePageIndex, 0);
  // Leaves the first page, since a handler that reset the page to 0 would go unnoticed there.
  form->PageControl1.SelectPage(1);
  EXPECT_EQ(form->PageControl1.ActivePageIndex, 1);
  form->RadioButtonWASAPI.SetChecked(true);
  form->RadioButtonDirectSoundClick();
  form->ComboBoxDevice.SetItemIndex(1);
  form->ComboBoxDeviceChange();
  form->LoadSettings(false);
  EXPECT_EQ(form->PageControl1.ActivePageIndex, 1);
  // The pages are 0 and 1, so 2 is the first index past the end and -1 the last one before the
  // start.
  for (int outside : {-1, 2, 100}) {
    form->PageControl1.SelectPage(outside);
    EXPECT_EQ(form->PageControl1.ActivePageIndex, 1) << outside;
  }
  form->PageControl1.SelectPage(0);
  EXPECT_EQ(form->PageControl1.ActivePageIndex, 0);
}

TEST_F(FormSettings, DeviceChangeMakesTheDeviceCurrentAndRelistsItsInputs) {
  auto form = openForm();
  // The default entry takes the first place in the list, so each item stands for the device one
  // lower: item 2 is device 1, and item 0 becomes -1.
  form->ComboBoxDevice.SetItemIndex(2);
  form->ComboBoxDeviceChange();
  EXPECT_EQ(fake.setDeviceCalls, (std::vector<int>{1}));
  EXPECT_EQ(fake.currentRecordDevice(), 1);
  EXPECT_EQ(form->ComboBoxChannel.Items, (std::vector<std::string>{"Headset Microphone"}));
  EXPECT_EQ(form->ComboBoxChannel.ItemIndex(), 0);
  // "Default audio device" names device -1.
  form->ComboBoxDevice.SetItemIndex(0);
  form->ComboBoxDeviceChange();
  EXPECT_EQ(fake.setDeviceCalls, (std::vector<int>{1, -1}));
  // Three inputs again shows that the list was filled anew for the default device and that the
  // headset's single input is gone.
  EXPECT_EQ(form->ComboBoxChannel.Items.size(), 3u);
}

TEST_F(FormSettings, SavingWritesEveryKeyInOrderAndKeepsTheRestOfTheFile) {
  // The file starts with a comment, another section, an unknown key and one known key, so that the
  // comparison after saving shows what happens to each.
  writeSettings("; written by hand\n[Window]\nLeft=10\n[Settings]\nExtra=kept\nChannel=0\n");
  auto form = openForm();
  form->LoadSettings(false);
  form->SelectPlugin(2);
  form->ComboBoxDevice.SetItemIndex(1);
  form->ComboBoxChannel.SetItemIndex(2);
  // Shown as 3, stored as 2.
  form->SpinEditDisplayNumber.SetValue(3);
  form->CheckBoxBlank.Checked = false;
  form->CheckBoxNormaliseLevel.Checked = false;
  form->RadioButtonDirectSound.SetChecked(true);
  // Item 2 is device 3. Its name is saved although Direct Sound is the chosen method, so the
  // choice is still there when the user switches back.
  form->ComboBoxWASAPIDevice.SetItemIndex(2);
  bool closed = false;
  form->OnClose = [&] { closed = true; };
  form->Button1Click();
  EXPECT_TRUE(closed);
  // Channel already had a line and is changed in place, which is why it comes before ActivePlugin.
  // The keys the file lacked follow at the end of the section in the order they are written.
  EXPECT_EQ(readSettings(),
            "; written by hand\n[Window]\nLeft=10\n[Settings]\nExtra=kept\nChannel=2\n"
            "ActivePlugin=Gamma\nActivePluginFile=" + programFolder + "Plugins/WinAmp Plugins/Gamma.dll\n"
            "Audio device=1\nDisplay number=2\nBlank other displays=0\n"
            "Use Direct Sound=1\nUse WASAPI=0\nAudio device WASAPI=Monitor of HDMI\n"
            "Normalise level=0\nChange plugin=0\nChange every minutes=5\n"
            "Change among ticked=0\nTicked plugins=\n");

  // A second form knows nothing of the first, so what it shows can come only from the file.
  auto reloaded = openForm();
  reloaded->LoadSettings(false);
  EXPECT_EQ(reloaded->ListViewPlugins.ItemIndex(), 2);
  EXPECT_EQ(reloaded->ComboBoxDevice.ItemIndex(), 1);
  EXPECT_EQ(reloaded->ComboBoxChannel.ItemIndex(), 2);
  EXPECT_EQ(reloaded->SpinEditDisplayNumber.Value(), 3);
  EXPECT_FALSE(reloaded->CheckBoxBlank.Checked);
  EXPECT_FALSE(reloaded->CheckBoxNormaliseLevel.Checked);
  EXPECT_TRUE(reloaded->RadioButtonDirectSound.Checked());
  EXPECT_FALSE(reloaded->RadioButtonWASAPI.Checked());
  EXPECT_EQ(reloaded->SelectedWASAPIDevice, 3);
  EXPECT_TRUE(reloaded->ComboBoxDevice.Enabled);
  EXPECT_FALSE(reloaded->ComboBoxWASAPIDevice.Enabled);
}

// "Save And Close" that cannot write keeps the dialog open and says what failed; once the cause
// is gone the same click saves and closes. A settings file that cannot be read is reported when
// the dialog loads.
TEST_F(FormSettings, SaveThatFailsKeepsTheDialogOpenAndSaysWhy) {
  namespace fs = std::filesystem;
  // One way to make the file unusable and to undo it. The spoiling runs before the form is opened,
  // the mending between two clicks on the same open dialog.
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* loadMessage;  // part of the message at loading, "" for none
    const char* saveMessage;  // part of the message of the failed save
    std::function<void()> mend;
  };
  const std::string path = settingsPath();
  // A read-only file can still be read, so only the save complains. Replacing a file by a rename
  // depends on the rights of its folder, so the file's own mode has to be respected on purpose.
  // The FIFO fails both ways; a plain open for reading would wait there for a writer and hang the
  // test.
  const Case cases[] = {
      {"read-only file", [&] {
         writeSettings("[Settings]\nChannel=1\n");
         fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
       }, "", " is read-only",
       [&] { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); }},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       " is not a regular file", " is not a regular file", [&] { fs::remove(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before ends with a saved file at this path, and mkfifo fails when the path exists.
    fs::remove(path);
    c.spoil();
    auto form = openForm();
    std::vector<std::string> messages;
    // Set before loading, because a file that cannot be read is reported during the load.
    form->OnMessage = [&](const std::string& text) { messages.push_back(text); };
    bool closed = false;
    form->OnClose = [&] { closed = true; };
    form->LoadSettings(false);
    if (*c.loadMessage) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(path + c.loadMessage), std::string::npos) << messages[0];
      // Emptied so that the count after the click covers the save's message alone.
      messages.clear();
    } else {
      // The text after << is evaluated only when the check fails, and then there is a first
      // message to show.
      EXPECT_TRUE(messages.empty()) << messages[0];
    }
    form->SpinEditDisplayNumber.SetValue(2);
    form->Button1Click();
    EXPECT_FALSE(closed);
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the message.
    EXPECT_EQ(messages[0].rfind("The settings were not saved: ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(path + c.saveMessage), std::string::npos) << messages[0];

    c.mend();
    form->Button1Click();
    EXPECT_TRUE(closed);
    // Still the one message of the failed save: the successful one adds none.
    EXPECT_EQ(messages.size(), 1u);
    // The value 2 entered before the failed save is still in the control and is stored as 1.
    EXPECT_NE(readSettings().find("Display number=1\n"), std::string::npos) << readSettings();
  }
}

TEST_F(FormSettings, TheShuffleIsOffByDefaultAndItsControlsFollowTheCheckBox) {
  auto form = openForm();
  form->LoadSettings(true);
  EXPECT_TRUE(form->ListViewPlugins.Checkboxes);
  EXPECT_FALSE(form->CheckBoxChangePlugin.Checked);
  EXPECT_EQ(form->SpinEditChangeMinutes.Value(), 5);
  EXPECT_TRUE(form->RadioButtonChangeAmongAll.Checked());
  EXPECT_FALSE(form->RadioButtonChangeAmongTicked.Checked());
  for (const host::TListItem& item : form->ListViewPlugins.Items) EXPECT_FALSE(item.Checked);
  // Reads the four controls afresh at each call, so the same check serves before and after the
  // click.
  const auto enabled = [&] {
    return std::vector<bool>{form->SpinEditChangeMinutes.Enabled, form->LabelChangeMinutes.Enabled,
                             form->RadioButtonChangeAmongAll.Enabled,
                             form->RadioButtonChangeAmongTicked.Enabled};
  };
  EXPECT_EQ(enabled(), std::vector<bool>(4, false));
  form->CheckBoxChangePlugin.Checked = true;
  form->CheckBoxChangePluginClick();
  EXPECT_EQ(enabled(), std::vector<bool>(4, true));
  // The control limits the value itself, to the same 1 to 60 that reading and writing the settings
  // use.
  form->SpinEditChangeMinutes.SetValue(99);
  EXPECT_EQ(form->SpinEditChangeMinutes.Value(), 60);
  form->SpinEditChangeMinutes.SetValue(0);
  EXPECT_EQ(form->SpinEditChangeMinutes.Value(), 1);
}

// The choice and the ticks are saved with the rest and shown again; a tick whose plug-in is not
// listed this time is kept in the file.
TEST_F(FormSettings, TheShuffleAndTheTicksSurviveASaveAndALoad) {
  // The names are relative to the plug-in root, with the space written as %20. Gone.dll has no
  // file in the folder, Beta.dll has.
  writeSettings("[Settings]\nTicked plugins=WinAmp%20Plugins/Gone.dll|WinAmp%20Plugins/Beta.dll\n");
  auto form = openForm();
  form->LoadSettings(false);
  // The unlisted name is held in its decoded form beside the list, as there is no item that could
  // carry its tick.
  EXPECT_EQ(form->UnlistedTickedPlugins, std::vector<std::string>{"WinAmp Plugins/Gone.dll"});
  ASSERT_EQ(form->ListViewPlugins.Items.size(), 3u);
  EXPECT_TRUE(form->ListViewPlugins.Items[1].Checked) << "Beta";
  // Turns the ticks round, so that the saved list cannot be the old one written back unchanged.
  form->ListViewPlugins.Items[1].Checked = false;
  form->ListViewPlugins.Items[0].Checked = true;
  form->ListViewPlugins.Items[2].Checked = true;
  form->CheckBoxChangePlugin.Checked = true;
  form->SpinEditChangeMinutes.SetValue(45);
  form->RadioButtonChangeAmongTicked.SetChecked(true);
  ASSERT_TRUE(form->SaveSettings()) << form->SaveError;
  const std::string saved = readSettings();
  // The listed ticks come first, in list order, and the unlisted one after them, although it stood
  // first in the old file. No plug-in was stored, so the first one, Alpha, is selected and saved.
  EXPECT_EQ(saved,
            "[Settings]\nTicked plugins=WinAmp%20Plugins/Alpha.dll|WinAmp%20Plugins/Gamma.dll|"
            "WinAmp%20Plugins/Gone.dll\n"
            "ActivePlugin=Alpha\nActivePluginFile=" + programFolder + "Plugins/WinAmp Plugins/Alpha.dll\n"
            "Audio device=0\nChannel=0\nDisplay number=0\nBlank other displays=1\n"
            "Use Direct Sound=0\nUse WASAPI=1\nAudio device WASAPI=Monitor of Speakers\n"
            "Normalise level=1\nChange plugin=1\nChange every minutes=45\nChange among ticked=1\n");

  auto reloaded = openForm();
  reloaded->LoadSettings(false);
  EXPECT_TRUE(reloaded->CheckBoxChangePlugin.Checked);
  EXPECT_EQ(reloaded->SpinEditChangeMinutes.Value(), 45);
  EXPECT_TRUE(reloaded->RadioButtonChangeAmongTicked.Checked());
  EXPECT_FALSE(reloaded->RadioButtonChangeAmongAll.Checked());
  EXPECT_TRUE(reloaded->SpinEditChangeMinutes.Enabled);
  std::vector<bool> ticks;
  for (const host::TListItem& item : reloaded->ListViewPlugins.Items) ticks.push_back(item.Checked);
  // Only the three listed plug-ins have a tick to show; Gone.dll is not among them.
  EXPECT_EQ(ticks, (std::vector<bool>{true, false, true}));
}

TEST_F(FormSettings, NoPluginSelectedWritesNoActivePlugin) {
  // Removed before the form is opened, so the scan finds no plug-in and nothing can be selected.
  std::filesystem::remove_all(programFolder + "Plugins");
  writeSettings("[Settings]\nActivePlugin=Beta\n");
  auto form = openForm();
  form->LoadSettings(false);
  EXPECT_EQ(form->ListViewPlugins.ItemIndex(), -1);
  ASSERT_TRUE(form->SaveSettings());
  // The line that was already in the file stays. With no selection the save leaves the key alone,
  // so the earlier choice is still there when the plug-ins come back.
  EXPECT_NE(readSettings().find("ActivePlugin=Beta\n"), std::string::npos);
  // The other settings are saved all the same.
  EXPECT_NE(readSettings().find("Use WASAPI=1\n"), std::string::npos);
}

TEST_F(FormSettings, ListingFailuresEndTheListsQuietly) {
  auto form = openForm();
  // The form was opened while the server was running and has a filled list, so the second listing
  // has something to clear.
  fake.serverRunning = false;
  form->ListWASAPIDevices();
  EXPECT_EQ(form->ComboBoxWASAPIDevice.Items,
            (std::vector<std::string>{"No compatible device found."}));
  EXPECT_TRUE(form->WASAPIDeviceNumbers.empty()) << "no number of the earlier list is kept";
}

}  // namespace
