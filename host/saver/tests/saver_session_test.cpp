// The saver's session over a fake audio layer and a plug-in tree of test plug-ins that log
// every time their library is loaded. The settings dialog's model serves as the reference: the
// session must run what the dialog shows, without the dialog's listing and loading.
#include "saver_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/bass.h"
#include "settings/form_settings.h"
#include "settings_fixture.h"

namespace fs = std::filesystem;

namespace {

using Method = host::CaptureChoice::Method;

std::string testPlugin(const std::string& name) {
  return std::string(TEST_PLUGIN_DIR) + "/" + name + "/" + name + ".svp";
}

// Turns a choice into text so that a failed comparison names the fields that differ. The array is
// indexed by the enum's value, so its order must stay None, DirectSound, WASAPI.
std::string describe(const host::CaptureChoice& choice) {
  const char* methods[] = {"none", "Direct Sound", "WASAPI"};
  return std::string(methods[static_cast<int>(choice.method)]) + " device " +
         std::to_string(choice.recordingDevice) + " input " + std::to_string(choice.input) +
         " WASAPI device " + std::to_string(choice.wasapiDevice);
}

// What the dialog's lists made of the stored capture settings.
host::CaptureChoice dialogChoice(const host::TFormSettings& form) {
  // The fields of the method that is not selected keep their defaults, as in readCaptureChoice;
  // filling them in would make the comparison fail over values that are not used.
  host::CaptureChoice choice;
  if (form.RadioButtonWASAPI.Checked()) {
    choice.method = Method::WASAPI;
    choice.wasapiDevice = form.SelectedWASAPIDevice;
  } else if (form.RadioButtonDirectSound.Checked()) {
    choice.method = Method::DirectSound;
    // Entry 0, the default device, becomes -1. Without a selection the index is -1 and becomes -2,
    // the number readCaptureChoice gives for a device that is not listed.
    choice.recordingDevice = form.ComboBoxDevice.ItemIndex() - 1;
    choice.input = form.ComboBoxChannel.ItemIndex();
  }
  return choice;
}

// Records the frames that reach the plug-in's window.
class FrameCounter : public engine::PixelSink {
 public:
  // The buffer belongs to the sink, and the pointer holds until the next beginFrame assigns it
  // anew. The pitch equals the width, so rows follow each other without a gap.
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    lastWidth = width;
    lastHeight = height;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    *pitch = width;
    return pixels.data();
  }
  // Counts finished frames only; one that was begun but not ended leaves the number unchanged.
  void endFrame() override { ++frames; }
  int frames = 0, lastWidth = 0, lastHeight = 0;
  std::vector<uint32_t> pixels;
};

// Gives each test a log of library loads and puts back the process-wide state it touches: the
// environment variable and the current folder. It shares its name with the class under test, so
// the tests must write host::SaverSession for the real one.
class SaverSession : public host_testing::SettingsFixture {
 protected:
  SaverSession() {
    loadLog_ = root + "/loads.log";
    setenv("RECORDING_PLUGIN_LOADS", loadLog_.c_str(), 1);
    startFolder_ = fs::current_path();
  }
  ~SaverSession() override {
    unsetenv("RECORDING_PLUGIN_LOADS");
    fs::current_path(startFolder_);
  }

  // As the program's start-up does before the saver starts.
  void openAudio() {
    BASS_Init(-1, CaptureSampleRate, 0, nullptr, nullptr);
    // The device opened here becomes the current recording device, and it is the one whose inputs
    // readCaptureChoice asks about.
    BASS_RecordInit(-1);
  }
  void closeAudio() {
    BASS_WASAPI_Free();
    BASS_RecordFree();
    BASS_Free();
  }

  // Scan order: Alpha, Beta, Broken (not a library) in "Sonique Plugins", Classic (Winamp kind,
  // not a library) in "WinAmp Plugins", Gamma in "BassBox Plugins".
  void addPlugins() {
    copyPluginFile(testPlugin("named_alpha"), "Sonique Plugins/Alpha.svp");
    copyPluginFile(testPlugin("named_beta"), "Sonique Plugins/Beta.svp");
    // Broken and Classic are not copies of a library, so they leave no line in the load log: a
    // scan of the whole tree logs Alpha, Beta and Gamma.
    addPluginFile("Sonique Plugins/Broken.svp");
    addPluginFile("WinAmp Plugins/Classic.dll");
    copyPluginFile(testPlugin("named_gamma"), "BassBox Plugins/Gamma.dll");
  }
  std::string plugin(const std::string& relative) const { return pluginRoot() + relative; }
  // The slash at the end is needed, because folder names are appended to this text directly.
  std::string pluginRoot() const { return programFolder + "Plugins/"; }

  // Plug-in libraries loaded since the last call, in load order.
  std::vector<std::string> takeLoads() {
    // Reading also deletes the log, so the next call sees newer loads only. When nothing was
    // loaded there is no file, and the list is empty.
    std::vector<std::string> loads;
    std::ifstream log(loadLog_);
    for (std::string line; std::getline(log, line);) loads.push_back(line);
    fs::remove(loadLog_);
    return loads;
  }

 private:
  std::string loadLog_;
  fs::path startFolder_;
};

// The stored capture settings, over several device sets, give what the dialog gives.
TEST_F(SaverSession, CaptureChoiceIsTheDialogs) {
  // A copy, because the loop below overwrites the fake's own list with each set.
  const std::vector<audio::FakeWasapiDevice> fixtureDevices = fake.wasapiDevices;
  struct Devices {
    const char* name;
    std::vector<audio::FakeWasapiDevice> wasapi;
    int defaultRecordDevice;
  };
  // The sets after the first each take away one thing to rely on: an enabled device, a device
  // flagged as default, and names that are unique.
  const Devices deviceSets[] = {
      {"fixture", fixtureDevices, 0},
      {"no WASAPI device", {{"Unplugged Line In", "line", BASS_DEVICE_INPUT}}, 0},
      {"no default",
       {{"Line In", "line", BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED},
        {"Monitor of HDMI", "hdmi.monitor", BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED}},
       1},
      {"two of one name",
       {{"Disabled", "off", BASS_DEVICE_INPUT},
        {"Speakers", "a.monitor", BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED},
        {"Speakers", "b.monitor", BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT}},
       0},
  };
  // Besides ordinary choices these try a name in other case, missing and empty names, both methods
  // at once, text after a number and the ends of the 32-bit range. Seventeen texts over four
  // device sets make 68 comparisons.
  const char* settings[] = {
      "",
      "Use WASAPI=1\nAudio device WASAPI=Monitor of HDMI\n",
      "Audio device WASAPI=Built-in Microphone\n",
      "Audio device WASAPI=monitor of hdmi\n",
      "Audio device WASAPI=Unplugged Line In\n",
      "Audio device WASAPI=Removed Device\n",
      "Audio device WASAPI=\n",
      "Audio device WASAPI=No compatible device found.\n",
      "Use Direct Sound=1\nUse WASAPI=1\nAudio device=2\n",
      "Use Direct Sound=1\nUse WASAPI=0\n",
      "Use Direct Sound=1\nUse WASAPI=0\nAudio device=1\nChannel=2\n",
      "Use Direct Sound=1\nUse WASAPI=0\nAudio device=2\nChannel=2\n",
      "Use Direct Sound=1\nUse WASAPI=0\nAudio device=3\nChannel=3\n",
      "Use Direct Sound=1\nUse WASAPI=0\nAudio device=-1\nChannel=-1\n",
      "Use Direct Sound=1\nUse WASAPI=0\nAudio device=2147483647\nChannel=2147483647\n",
      "Use Direct Sound=1\nUse WASAPI=0\nAudio device=-2147483648\nChannel=1x\n",
      "Use Direct Sound=0\nUse WASAPI=0\nAudio device=1\n",
  };
  for (const Devices& devices : deviceSets) {
    fake.wasapiDevices = devices.wasapi;
    fake.defaultRecordDevice = devices.defaultRecordDevice;
    for (const char* lines : settings) {
      writeSettings(std::string("[Settings]\n") + lines);
      // The form exists only inside this lambda, so it is gone before the audio layer is closed
      // and the session's own reading begins.
      const host::CaptureChoice expected = [&] {
        auto form = openForm();
        form->LoadSettings(false);
        return dialogChoice(*form);
      }();
      // Reopening makes the start-up device the current one again, whatever the dialog left open;
      // otherwise the input check could be answered for another device.
      closeAudio();
      openAudio();
      const host::CaptureChoice choice = host::readCaptureChoice(host::SettingsFile());
      EXPECT_EQ(describe(choice), describe(expected)) << devices.name << ", settings:\n" << lines;
      closeAudio();
    }
  }
}

TEST_F(SaverSession, OpensTheChosenCaptureAndStopsItWhenDone) {
  openAudio();
  {
    // Kept in an inner scope, so that its destructor has run by the time the recordings are
    // checked again below.
    host::SaverSession session;
    // The values are method, recording device, input and WASAPI device, in the order of the
    // struct: device 1 with input 0.
    EXPECT_EQ(session.openCapture({Method::DirectSound, 1, 0, 0}, nullptr), "");
    // The last call is the one that counts, since openAudio has already opened device -1.
    EXPECT_EQ(fake.recordInitCalls.back(), 1);
    // Every input off in turn until the layer reports the end, then the chosen one on.
    const std::vector<audio::FakeCaptureBackend::SetInputCall> inputs = {
        {0, BASS_INPUT_OFF, 1.0f}, {1, BASS_INPUT_OFF, 1.0f}, {0, BASS_INPUT_ON, 1.0f}};
    EXPECT_EQ(fake.setInputCalls, inputs);
    ASSERT_EQ(fake.runningRecordings().size(), 1u);
    EXPECT_EQ(session.captureChannel(), fake.runningRecordings()[0]);
  }
  EXPECT_TRUE(fake.runningRecordings().empty()) << "the session stops its recording";

  // The first round succeeds and the second fails to open the device; BASS_ERROR_DEVICE is 23, the
  // number at the end of the expected message.
  for (const int failure : {BASS_OK, BASS_ERROR_DEVICE}) {
    fake.wasapiInitError = failure;
    host::SaverSession session;
    const std::string message = session.openCapture({Method::WASAPI, -1, -1, 3}, nullptr);
    EXPECT_EQ(fake.wasapiInitCalls.back(), 3);
    EXPECT_EQ(session.captureChannel(), BASS_WASAPI_CHANNEL) << "also after a failure";
    EXPECT_EQ(fake.wasapiRunning(), failure == BASS_OK);
    EXPECT_EQ(message, failure == BASS_OK ? ""
                                          : "Error while initializing WASAPI device.\r\n"
                                            "BASS error code: 23");
    // The session stops its channel but does not free the device, so without this the second round
    // would start with the first one's device still open.
    BASS_WASAPI_Free();
  }

  // Forgets the calls of the sessions above, so that a single call made for the empty choice would
  // show. The check comes before the destructor of none, which still calls BASS_ChannelStop.
  fake.calls.clear();
  host::SaverSession none;
  EXPECT_EQ(none.openCapture({}, nullptr), "");
  EXPECT_EQ(none.captureChannel(), 0u);
  EXPECT_TRUE(fake.calls.empty()) << "no capture at all";
}

// Which plug-in runs, and which libraries were loaded on the way, for stored names and files;
// the dialog's selection is the reference for the choice.
TEST_F(SaverSession, StartsTheDialogsChoiceLoadingNoOtherLibraryWhenTheFileIsStored) {
  addPlugins();
  const std::string alpha = plugin("Sonique Plugins/Alpha.svp");
  const std::string beta = plugin("Sonique Plugins/Beta.svp");
  const std::string gamma = plugin("BassBox Plugins/Gamma.dll");
  // A real copy of Beta with the right name inside, so only its place can rule it out. One case
  // stores this path as it is, another reaches it through a path that begins with the plug-in
  // folder and climbs out by "..". In both, its absence from the loads shows that it was refused
  // without being opened.
  const std::string outside = root + "/elsewhere/Beta.svp";
  fs::create_directories(root + "/elsewhere");
  fs::copy_file(beta, outside);
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> loads;  // every load; the last one is the plug-in started
    bool starts;
  };
  // How to read the loads: with only the name Beta stored, the scan loads Alpha and Beta, stops at
  // the match, and the start loads Beta again. A stored file that fits is loaded once, with no
  // scan. If it holds another name, that load comes first and the scan follows: Alpha, then Alpha
  // and Beta, then Beta to start. A name found nowhere costs the stored file, a full scan and the
  // start of the first plug-in, Alpha.
  const Case cases[] = {
      {"stored file", "ActivePlugin=Gamma\nActivePluginFile=" + gamma, {gamma}, true},
      {"stored file, name in other case", "ActivePlugin=gAMMA\nActivePluginFile=" + gamma,
       {gamma}, true},
      {"older file: name only", "ActivePlugin=Beta", {alpha, beta, beta}, true},
      {"stored file now holds another plug-in", "ActivePlugin=Beta\nActivePluginFile=" + alpha,
       {alpha, alpha, beta, beta}, true},
      {"stored file outside the plug-in folders", "ActivePlugin=Beta\nActivePluginFile=" + outside,
       {alpha, beta, beta}, true},
      {"stored file climbing out of the folders",
       "ActivePlugin=Beta\nActivePluginFile=" + plugin("Sonique Plugins/../../../elsewhere/Beta.svp"),
       {alpha, beta, beta}, true},
      {"stored file gone", "ActivePlugin=Gamma\nActivePluginFile=" + plugin("Sonique Plugins/Gone.svp"),
       {alpha, beta, gamma, gamma}, true},
      {"name no longer listed", "ActivePlugin=Removed\nActivePluginFile=" + gamma,
       {gamma, alpha, beta, gamma, alpha}, true},
      {"nothing stored", "", {alpha, alpha}, true},
      {"file without a name", "ActivePluginFile=" + gamma, {alpha, alpha}, true},
      {"Winamp kind, stored file", "ActivePlugin=Classic\nActivePluginFile=" + plugin("WinAmp Plugins/Classic.dll"),
       {}, false},
      {"Winamp kind, name only", "ActivePlugin=classic", {alpha, beta}, false},
  };
  for (const Case& c : cases) {
    writeSettings("[Settings]\n" + c.settings + "\n");
    std::string dialogFile;
    {
      auto form = openForm();
      form->LoadSettings(false);
      ASSERT_NE(form->ListViewPlugins.Selected(), nullptr) << c.name;
      // Copied, because the form and its list are gone at the end of the block.
      dialogFile = form->ListViewPlugins.Selected()->Data.FileName;
      closeAudio();
    }
    // Throws away the loads made by the dialog, which would otherwise be counted as the session's.
    takeLoads();
    // The dialog's scan filled the cache; the session's own scan order is what is checked here.
    fs::remove_all(root + "/cache");

    host::SaverSession session;
    EXPECT_EQ(session.startPlugin(host::SettingsFile(), pluginRoot(), 64, 48), c.starts)
        << c.name;
    const std::vector<std::string> loads = takeLoads();
    EXPECT_EQ(loads, c.loads) << c.name;
    if (c.starts) {
      ASSERT_NE(session.plugin(), nullptr) << c.name;
      EXPECT_EQ(loads.back(), dialogFile) << c.name << ": the dialog's choice runs";
    } else {
      EXPECT_EQ(session.plugin(), nullptr) << c.name;
      // The dialog selects Classic although it cannot run, and the session must then fail and not
      // fall back to another plug-in.
      EXPECT_EQ(dialogFile, plugin("WinAmp Plugins/Classic.dll")) << c.name;
    }
  }
}

// "Save And Close" stores what the saver needs to open the chosen library alone; the plug-in
// draws into the saver's window at its size.
TEST_F(SaverSession, AfterTheDialogSavedOnlyTheChosenLibraryIsLoaded) {
  addPlugins();
  {
    auto form = openForm();
    form->LoadSettings(false);
    // Gamma is the last in scan order, so a search by name would load Alpha and Beta before it and
    // show up in the log.
    form->SelectPlugin(form->ListViewPlugins.FindCaption(0, "Gamma"));
    form->Button1Click();
    closeAudio();
  }
  takeLoads();
  // Opens the audio layer afresh, as a new run of the program would, so that nothing of the
  // dialog's is carried over.
  openAudio();
  FrameCounter window;
  host::SaverSession session;
  session.openCapture(host::readCaptureChoice(host::SettingsFile()), nullptr);
  ASSERT_TRUE(session.startPlugin(host::SettingsFile(), pluginRoot(), 64, 48));
  // The single entry is the start itself: the saved file name made the scan unnecessary.
  EXPECT_EQ(takeLoads(), std::vector<std::string>{plugin("BassBox Plugins/Gamma.dll")});
  ASSERT_NE(session.plugin(), nullptr);
  EXPECT_EQ(session.plugin()->name(), "Gamma");

  session.plugin()->requestFrame(session.captureChannel());
  // The frame is drawn in another process and may not be ready at once. The limit of 100 tries
  // makes a plug-in that never draws fail the frame count below and not hang the test.
  for (int i = 0; i < 100 && !session.plugin()->collectFrame(&window, 100); ++i) {
  }
  EXPECT_EQ(window.frames, 1);
  EXPECT_EQ(window.lastWidth, 64);
  EXPECT_EQ(window.lastHeight, 48);

  // Starting again replaces the running plug-in.
  ASSERT_TRUE(session.startPlugin(host::SettingsFile(), pluginRoot(), 32, 16));
  ASSERT_NE(session.plugin(), nullptr);
  // The sizes differ on purpose: 64 would mean that the first plug-in is still the one in place.
  EXPECT_EQ(session.plugin()->width(), 32) << "a new plug-in replaced the first";
  closeAudio();
}

TEST_F(SaverSession, WithoutPluginsNothingStartsAndNothingFails) {
  writeSettings("[Settings]\nActivePlugin=Gamma\n");
  host::SaverSession session;
  // No plug-in was added, so the stored name has nothing to match. True together with a null
  // plugin() is how a caller tells this from a failed start, which returns false.
  EXPECT_TRUE(session.startPlugin(host::SettingsFile(), pluginRoot(), 64, 48));
  EXPECT_EQ(session.plugin(), nullptr);
}

}  // namespace
