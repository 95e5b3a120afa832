#pragma once
// A plug-in chosen on the command line (ssKelvara --plugin NAME) rather than in the settings.
#include <optional>
#include <string>

namespace host {

// The file of the plug-in under `root` (ending in '/') named `name`, ignoring case: its file name
// without folder and extension ("Quenby" for Quenby.svp; no library is loaded for that), else
// its display name ("Quenby v2.2"; the scan loads the files for that). Nothing when none matches.
std::optional<std::string> findPluginFile(const std::string& root, const std::string& name);

}  // namespace host
