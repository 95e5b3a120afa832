#pragma once
// Where the program keeps its files.
#include <string>

namespace platform {

// $XDG_CONFIG_HOME (or ~/.config) + "/Vantrel/Kelvara/", created on every call. Ends in '/'.
std::string settingsFolder();

// Folder of the running program (from /proc/self/exe), ending in '/'.
std::string programFolder();

// Creates a folder and its parents; true when it exists afterwards.
bool createFolders(const std::string& path);

}  // namespace platform
