#pragma once
// Which plug-in the saver runs, found without loading other plug-in libraries where the settings
// file allows it. The choice is the settings dialog's: the first plug-in in scan order whose
// name equals the stored "ActivePlugin" ignoring case; none stored or none of that name: the
// first plug-in of the scan.
//
//  1. "ActivePluginFile" (written by the dialog beside the name: the file the name stands for)
//     is opened at once when it lies in the plug-in folders (catalog/plugin_folders.h) and is
//     listed under the stored name.
//  2. Otherwise (older settings files, a moved or replaced file) the folders are scanned in
//     order, loading one file after the other, up to the first plug-in of the stored name; only
//     when there is none is every file loaded.
//
// Runs on the saver's main thread. The plug-in runs in a process of its own
// (runner::Placement::OwnProcess), which loads it once: a stored file is checked by the name
// that process reports.
#include <memory>
#include <optional>
#include <string>

#include "plugin_runner.h"
#include "settings/settings_file.h"

namespace host {

// Starts `fileName` as the saver runs every plug-in, in a process of its own, for a width x
// height picture; null with the reason in `error` when it cannot be started.
std::unique_ptr<runner::PluginRunner> startSaverPlugin(const std::string& fileName, int width,
                                                       int height, std::string& error);

// Starts the chosen plug-in of `root` (ending in '/') for a width x height picture; `fileName`
// is set to its file. Nothing when no plug-in is listed at all; null (and the reason in `error`)
// when the chosen one cannot be started.
std::optional<std::unique_ptr<runner::PluginRunner>> openChosenPlugin(
    const SettingsFile& file, const std::string& root, int width, int height, std::string& error,
    std::string& fileName);

}  // namespace host
