#include "plugin_choice.h"

#include <algorithm>

namespace runner {

std::optional<std::string> chooseNextPlugin(const std::vector<std::string>& listed,
                                            const std::vector<std::string>& ticked,
                                            bool amongTicked, const std::string& current,
                                            const RandomBelow& randomBelow) {
  const auto isTicked = [&](const std::string& file) {
    return std::find(ticked.begin(), ticked.end(), file) != ticked.end();
  };
  std::vector<const std::string*> candidates;
  if (amongTicked)
    for (const std::string& file : listed)
      if (isTicked(file)) candidates.push_back(&file);
  // Ticked plug-ins that are all gone (removed or renamed) must not stop the shuffle.
  if (candidates.empty())
    for (const std::string& file : listed) candidates.push_back(&file);
  // The same file listed twice counts once, and the current one is never chosen.
  std::vector<const std::string*> others;
  for (const std::string* file : candidates)
    if (*file != current &&
        std::none_of(others.begin(), others.end(), [&](const std::string* seen) { return *seen == *file; }))
      others.push_back(file);
  if (others.empty()) return std::nullopt;
  const size_t pick = randomBelow(others.size());
  return *others[std::min(pick, others.size() - 1)];
}

}  // namespace runner
