#pragma once
// Which plug-in a shuffle changes to next: one at random among the listed plug-ins, or among
// those the user ticked, never the one showing now while another one can be chosen.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace runner {

// A number in 0 .. bound - 1 (bound >= 1); a program passes its generator, a test a table.
using RandomBelow = std::function<size_t(size_t bound)>;

// Plug-ins are named by their files (any text that names each one once). Among `listed`, or
// with amongTicked among the listed ones that are also in `ticked` (all listed ones when none of
// the ticked ones is listed any more), the one at randomBelow(count) of those that are not
// `current`. Nothing when no plug-in other than `current` can be chosen: the current one stays.
std::optional<std::string> chooseNextPlugin(const std::vector<std::string>& listed,
                                            const std::vector<std::string>& ticked,
                                            bool amongTicked, const std::string& current,
                                            const RandomBelow& randomBelow);

}  // namespace runner
