#pragma once
// A settings dialog over a fake audio layer, temporary settings and cache folders
// ($XDG_CONFIG_HOME, $XDG_CACHE_HOME) and
// a temporary program folder whose Plugins/ tree the test fills.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_capture_backend.h"
#include "settings/form_settings.h"

namespace host_testing {

class SettingsFixture : public ::testing::Test {
 protected:
  SettingsFixture();
  ~SettingsFixture() override;

  // Opens output and default recording as the start-up does, then creates the dialog.
  std::unique_ptr<host::TFormSettings> openForm();

  // Plug-in files under the program folder's Plugins/ (path relative to it); content is what
  // the file holds (a Winamp-kind file is listed without being loaded).
  void addPluginFile(const std::string& relative, const std::string& content = "not a library");
  void copyPluginFile(const std::string& from, const std::string& relative);

  std::string settingsPath() const;
  void writeSettings(const std::string& content) const;
  std::string readSettings() const;  // empty when there is no file

  std::string root;           // temporary folder holding everything
  std::string programFolder;  // root + "/program/"
  audio::FakeCaptureBackend fake;

 private:
  std::unique_ptr<audio::ScopedBackend> use_;
  std::string savedConfigHome_;
  bool hadConfigHome_ = false;
  std::string savedCacheHome_;
  bool hadCacheHome_ = false;
};

}  // namespace host_testing
