/*
 * Forwards a start request to the function for its Placement and passes back the runner or null as
 * it comes.
 */
#include "plugin_runner.h"

#include "placements.h"

namespace runner {

std::unique_ptr<PluginRunner> startPlugin(Placement placement, const std::string& file, int width,
                                          int height, std::string& error) {
  // Any value but OwnProcess starts in this process.
  return placement == Placement::OwnProcess ? startInOwnProcess(file, width, height, error)
                                            : startInThisProcess(file, width, height, error);
}

}  // namespace runner
