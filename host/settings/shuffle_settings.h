#pragma once
// The shuffle's settings in the host's settings file: whether the saver changes to another
// plug-in every few minutes, how often, and whether among all plug-ins or only the ticked ones.
//
// The ticked plug-ins are stored as their files relative to the plug-in root ("Sonique
// Plugins/Quenby.svp"), so that the ticks survive the program moving (another install prefix)
// and two plug-ins that show the same name stay apart. They share one key: each name with the
// bytes that a settings line cannot hold as they are written %XX (control bytes and space, '%',
// the separator '|' and quotes, which the file's reader would take off the ends), so any file
// name survives, line breaks included. The key holds names, not paths to open: a program uses
// only those that its listing of the plug-in root finds.
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_file.h"

namespace host {

struct ShuffleSettings {
  static constexpr int MinMinutes = 1, MaxMinutes = 60, DefaultMinutes = 5;

  bool changePlugin = false;
  int everyMinutes = DefaultMinutes;  // MinMinutes..MaxMinutes
  bool amongTicked = false;
  std::vector<std::string> ticked;    // relative to the plug-in root
};

// Missing keys give the defaults; minutes out of range are clamped to 1..60.
ShuffleSettings readShuffleSettings(const SettingsFile& file);
// Queues the four keys for file.commit().
void writeShuffleSettings(SettingsFile& file, const ShuffleSettings& settings);

// The stored form of a list of names and back. Empty names are left out.
std::string encodePluginList(const std::vector<std::string>& names);
std::vector<std::string> decodePluginList(std::string_view text);

// `file` relative to `root` (ending in '/'), empty when it is not under it.
std::string relativeToRoot(const std::string& root, const std::string& file);

}  // namespace host
