#pragma once
// Which plug-in the saver runs, found without loading other plug-in libraries where the settings
// file allows it. The choice is the settings dialog's: the first plug-in in scan order whose
// name equals the stored "ActivePlugin" ignoring case; none stored or none of that name: the
// first plug-in of the scan.
//
//  1. "ActivePluginFile" (written by the dialog beside the name: the file the name stands for)
//     is opened at once when it lies in the plug-in folders (settings/plugin_folders.h) and is
//     listed under the stored name.
//  2. Otherwise (older settings files, a moved or replaced file) the folders are scanned in
//     order, loading one file after the other, up to the first plug-in of the stored name; only
//     when there is none is every file loaded.
//
// Runs on the saver's main thread; the engine makes the opened plug-in's folder the current
// directory.
#include <optional>
#include <string>

#include "engine/bass_sfx.h"
#include "settings/settings_file.h"

namespace host {

// Creates the chosen plug-in of `root` (ending in '/') for `window`, width x height pixels.
// Nothing when no plug-in is listed at all; handle 0 when the chosen one cannot be created.
std::optional<HSFX> openChosenPlugin(const SettingsFile& file, const std::string& root,
                                     engine::PixelSink* window, int width, int height);

}  // namespace host
