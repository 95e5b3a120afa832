#pragma once
// A plug-in named by the user (ssKelvara --plugin NAME, kelvara --plugin NAME, the tools'
// --plugin NAME), among the plug-ins of the catalog. One order for every program, ignoring case:
//
//  1. a path (a name holding a '/'): the listed file at that path;
//  2. a file name without folder and extension ("Quenby" for Quenby.svp): the first listed file
//     of that name in scan order; no library is loaded for that;
//  3. a display name ("Quenby v2.2"): the first plug-in of that name in scan order; the scan
//     loads the files for that (through its cache).
//
// A path or a file name is the more exact answer, so it comes before a display name: a user
// who types the name of a file gets that file even where another plug-in shows that name.
#include <optional>
#include <string>
#include <vector>

#include "catalog/plugin_folders.h"

namespace host {

// The file of the plug-in under `root` (ending in '/') named `name`, the files listed by
// listPluginFiles and the display names by the scan (run only when the first two steps find
// nothing). Nothing when none matches or the name is empty.
std::optional<std::string> findPlugin(const std::string& root, const std::string& name);

// The same order among the plug-ins of a scan already made (`scanned`, in scan order): the
// program that shows a list of them finds the name in that list without a second scan.
std::optional<std::string> findPlugin(const std::vector<PluginEntry>& scanned,
                                      const std::string& name);

}  // namespace host
