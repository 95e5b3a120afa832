/*
 * Turns the stored shuffle settings into a period and a list of candidates, and picks the next
 * plug-in file at random. Both factories leave the due time at -1, so a shuffle is not due until
 * restart() has been called.
 */
#include "plugin_shuffle.h"

#include "catalog/plugin_folders.h"
#include "plugin_choice.h"

namespace host {

PluginShuffle PluginShuffle::fromSettings(const ShuffleSettings& settings, const std::string& root) {
  // The 64-bit factor widens the product: 5 minutes give 300000 ms.
  return every(settings.changePlugin ? settings.everyMinutes * int64_t{60'000} : 0, settings, root);
}

PluginShuffle PluginShuffle::every(int64_t periodMs, const ShuffleSettings& settings,
                                   const std::string& root) {
  PluginShuffle shuffle;
  shuffle.root_ = root;
  shuffle.periodMs_ = periodMs > 0 ? periodMs : 0;
  shuffle.amongTicked_ = settings.amongTicked;
  for (const std::string& name : settings.ticked) shuffle.ticked_.push_back(root + name);
  return shuffle;
}

std::optional<std::string> PluginShuffle::next(const std::string& currentFile) {
  // Listed anew at each change: plug-ins installed or removed meanwhile count.
  return runner::chooseNextPlugin(enginePluginPaths(listPluginFiles(root_)), ticked_, amongTicked_,
                                  currentFile,
                                  [this](size_t bound) {
                                    // The distribution includes both ends, hence bound - 1; bound
                                    // must be at least 1.
                                    return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
                                  });
}

}  // namespace host
