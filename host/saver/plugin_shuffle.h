#pragma once
// When a live window (the saver, hack mode, the viewer) changes to another plug-in, and to which:
// every few minutes as the settings say (or every few seconds, from a command line), at random
// among the plug-ins of the root or among those the user ticked. A program keeps one and asks
// it at each tick; the change itself is a cross-fade (runner/cross_fade.h).
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "settings/shuffle_settings.h"

namespace host {

class PluginShuffle {
 public:
  // Never due.
  PluginShuffle() = default;
  // From the settings file's shuffle: off unless "change the plug-in" is chosen.
  static PluginShuffle fromSettings(const ShuffleSettings& settings, const std::string& root);
  // Every periodMs (> 0; 0 or less: off), with the settings' choice among all or the ticked.
  static PluginShuffle every(int64_t periodMs, const ShuffleSettings& settings,
                             const std::string& root);

  bool on() const { return periodMs_ > 0; }
  int64_t periodMs() const { return periodMs_; }
  // The period begins anew at nowMs (SDL_GetTicks64): at the start and at each change.
  void restart(int64_t nowMs) { dueAtMs_ = nowMs + periodMs_; }
  bool due(int64_t nowMs) const { return on() && dueAtMs_ >= 0 && nowMs >= dueAtMs_; }
  // The file to change to from `currentFile`, listed now under the root (files the engine cannot
  // open left out); nothing when there is no other one.
  std::optional<std::string> next(const std::string& currentFile);

 private:
  std::string root_;
  int64_t periodMs_ = 0;
  int64_t dueAtMs_ = -1;
  bool amongTicked_ = false;
  std::vector<std::string> ticked_;  // root + each stored name
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace host
