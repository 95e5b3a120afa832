#pragma once
// The host's settings file, "ssKelvara.ini" in the user's settings folder
// ($XDG_CONFIG_HOME/Vantrel/Kelvara/), section "Settings", read and written with the rules of
// the form library's INI-file class:
//  - a missing file, section or key gives the caller's default;
//  - an integer that is not a whole 32-bit decimal (or "0x"/"$" hexadecimal) number, such as
//    "abc", "12abc" or "99999999999", gives the default;
//  - a boolean is an integer: 0 is false, any other number true; booleans are written 1 or 0;
//  - a file that is not a regular file or is larger than 1 MiB reads as empty and is never
//    written over (platform/profile.h has the rest of the file rules).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

namespace settings_keys {
inline constexpr const char* Section = "Settings";
inline constexpr const char* ActivePlugin = "ActivePlugin";
// Full path of the file behind "ActivePlugin", written with it; older files lack it.
inline constexpr const char* ActivePluginFile = "ActivePluginFile";
inline constexpr const char* AudioDevice = "Audio device";
inline constexpr const char* Channel = "Channel";
inline constexpr const char* DisplayNumber = "Display number";
inline constexpr const char* BlankOtherDisplays = "Blank other displays";
inline constexpr const char* UseDirectSound = "Use Direct Sound";
inline constexpr const char* UseWASAPI = "Use WASAPI";
inline constexpr const char* AudioDeviceWASAPI = "Audio device WASAPI";
// Boolean, default on: the engine raises quiet music to its calibrated level
// (engine/level_normaliser.h), so that the picture does not depend on the volume.
inline constexpr const char* NormaliseLevel = "Normalise level";
// The shuffle (settings/shuffle_settings.h): boolean, default off (the chosen plug-in all the
// time); minutes between changes, 1 to 60; boolean, among the ticked plug-ins rather than all;
// the ticked plug-ins' files.
inline constexpr const char* ChangePlugin = "Change plugin";
inline constexpr const char* ChangeEveryMinutes = "Change every minutes";
inline constexpr const char* ChangeAmongTicked = "Change among ticked";
inline constexpr const char* TickedPlugins = "Ticked plugins";
}  // namespace settings_keys

// Full path of the settings file; creates its folder chain.
std::string settingsFilePath();

// The integer rule above, on a text.
std::optional<int32_t> parseSettingsInteger(std::string_view text);

class SettingsFile {
 public:
  explicit SettingsFile(std::string path = settingsFilePath()) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  std::string readString(const char* key, std::string_view fallback) const;
  int32_t readInteger(const char* key, int32_t fallback) const;
  bool readBool(const char* key, bool fallback) const;

  // Writes are collected and applied together by commit().
  void writeString(const char* key, std::string_view value);
  void writeInteger(const char* key, int32_t value);
  void writeBool(const char* key, bool value);

  // Applies the collected writes to a copy of the file and puts the copy in place with one
  // rename, so that a crash leaves either the old file or the new one. The other lines of the
  // file are kept. False (and the old file unchanged) when the file cannot be written; error()
  // then says what failed ("/x/ssKelvara.ini is read-only", ...).
  bool commit();
  const std::string& error() const { return error_; }

  // Empty when the file is missing or readable; otherwise why its settings cannot be read
  // ("... is not a regular file", "... is larger than 1 MiB").
  std::string readProblem() const;

 private:
  std::string path_;
  std::vector<std::pair<std::string, std::string>> pending_;
  std::string error_;
};

}  // namespace host
