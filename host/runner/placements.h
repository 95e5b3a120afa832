/*
 * Declares one factory per Placement, with matching signatures so that startPlugin can return
 * either result unchanged.
 */
#pragma once
// The two placements behind runner::startPlugin.
#include <memory>
#include <string>

#include "plugin_runner.h"

namespace runner {

// Null must come with its reason in `error`.
std::unique_ptr<PluginRunner> startInOwnProcess(const std::string& file, int width, int height,
                                                std::string& error);
std::unique_ptr<PluginRunner> startInThisProcess(const std::string& file, int width, int height,
                                                 std::string& error);

}  // namespace runner
