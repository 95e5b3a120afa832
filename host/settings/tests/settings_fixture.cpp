/*
 * Builds a throwaway world for a settings dialog and takes it down again. The constructor makes
 * one temporary root, points the two XDG variables into it, fills the fake with devices and
 * installs it last; the destructor undoes this in a matching order. In between, a test writes
 * plug-in or settings files under that root, calls openForm, and reads back what was saved.
 */
#include "settings_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings_file.h"

namespace fs = std::filesystem;

namespace host_testing {

SettingsFixture::SettingsFixture() {
  std::string pattern = (fs::temp_directory_path() / "kelvara-settings-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the writable buffer of a named string.
  root = mkdtemp(pattern.data());
  programFolder = root + "/program/";
  fs::create_directories(programFolder + "Plugins");
  if (const char* home = std::getenv("XDG_CONFIG_HOME")) {
    // The flag tells a variable that was unset from one set to an empty text. The value is copied
    // because the setenv below may invalidate the pointer from getenv.
    hadConfigHome_ = true;
    savedConfigHome_ = home;
  }
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  if (const char* cache = std::getenv("XDG_CACHE_HOME")) {
    hadCacheHome_ = true;
    savedCacheHome_ = cache;
  }
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);

  // Two recording devices; the default one has its second input on. WASAPI: the microphone
  // (default source), a disabled device, the monitor of the default output (default, later).
  fake.recordDevices = {{"Built-in Microphone", {{"Front Microphone", false},
                                                 {"Rear Microphone", true},
                                                 {"Line In", false}}},
                        {"USB Headset", {{"Headset Microphone", true}}}};
  // Positions here are the device numbers. listWASAPIInputDevices keeps 0, 2 and 3, and its
  // default item ends as 1, the speakers' monitor, because that default comes after the
  // microphone.
  fake.wasapiDevices = {
      {"Built-in Microphone", "mic", BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT},
      {"Unplugged Line In", "line", BASS_DEVICE_INPUT},
      {"Monitor of Speakers", "speakers.monitor",
       BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT | BASS_DEVICE_LOOPBACK},
      {"Monitor of HDMI", "hdmi.monitor",
       BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_LOOPBACK}};
  use_ = std::make_unique<audio::ScopedBackend>(fake);
}

SettingsFixture::~SettingsFixture() {
  // The fake backend is released before the environment and folders it was installed over are put
  // back.
  use_.reset();
  if (hadConfigHome_) {
    setenv("XDG_CONFIG_HOME", savedConfigHome_.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  if (hadCacheHome_) {
    setenv("XDG_CACHE_HOME", savedCacheHome_.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

std::unique_ptr<host::TFormSettings> SettingsFixture::openForm() {
  BASS_Init(-1, CaptureSampleRate, 0, nullptr, nullptr);
  BASS_RecordInit(-1);
  return std::make_unique<host::TFormSettings>(programFolder);
}

void SettingsFixture::addPluginFile(const std::string& relative, const std::string& content) {
  const fs::path path = programFolder + "Plugins/" + relative;
  // `relative` may name subfolders, which are created on demand; existing ones are no error.
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

void SettingsFixture::copyPluginFile(const std::string& from, const std::string& relative) {
  const fs::path path = programFolder + "Plugins/" + relative;
  fs::create_directories(path.parent_path());
  // With no copy options given, copy_file throws if the target already exists.
  fs::copy_file(from, path);
}

std::string SettingsFixture::settingsPath() const { return host::settingsFilePath(); }

void SettingsFixture::writeSettings(const std::string& content) const {
  std::ofstream(settingsPath(), std::ios::binary) << content;
}

std::string SettingsFixture::readSettings() const {
  std::ifstream file(settingsPath(), std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace host_testing
