#pragma once
// The page of a script library: every move script's map applied to a test pattern and every
// colour script's palette as a strip, as PNG pictures and a Markdown page that shows them.
#include <string>

namespace script_tool {

// Reads the scripts under `scriptRoot` (its Moves, Color, WaveForm and Particle folders) and
// writes `outFolder`/README.md and its pictures. False with a reason when something cannot be
// written.
bool writeGallery(const std::string& scriptRoot, const std::string& outFolder, std::string& error);

}  // namespace script_tool
