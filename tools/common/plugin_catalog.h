#pragma once
// The tools' view of the plug-in catalog (catalog/plugin_folders.h, catalog/plugin_find.h) of
// the build tree or an installed tree: the Plugins/ folder beside the program.
#include <string>
#include <vector>

#include "catalog/plugin_folders.h"

namespace tools {

std::string defaultPluginRoot();  // <program folder>/Plugins/

// The plug-in files under `pluginRoot` (as the scan lists them, none loaded), ordered by file
// name without extension, ignoring case: the order of the tools' tables and sheets.
std::vector<host::PluginFile> pluginFilesByName(const std::string& pluginRoot);

// The display name the engine reports for a plug-in file, or an empty string and the reason when
// it does not load or has no name (the settings dialog does not list such a plug-in). Loads the
// plug-in without starting it.
std::string displayName(const std::string& path, std::string& error);

// A plug-in named by path (any file, also outside the plug-in folders), else as the catalog
// finds it under `pluginRoot` (host::findPlugin: file name without extension, then display
// name), checked by loading it once. Returns an empty string and the reason when there is none
// or it does not load.
std::string resolvePlugin(const std::string& nameOrPath, const std::string& pluginRoot,
                          std::string& error);

}  // namespace tools
