#pragma once
// The four kinds of Tavrix script as the tool names them: command word, file extension, folder
// beside Tavrix.svp and the TavrixAPI request type.
#include <cstdint>
#include <optional>
#include <string>

namespace script_tool {

struct ScriptKindInfo {
  const char* word;       // "move"
  const char* extension;  // ".tms"
  const char* folder;     // "Moves"
  uint32_t requestType;   // TavrixAPI type that queues it
};

inline constexpr ScriptKindInfo ScriptKinds[] = {
    {"move", ".tms", "Moves", 16},
    {"color", ".tcs", "Color", 17},
    {"waveform", ".tws", "WaveForm", 18},
    {"particle", ".tps", "Particle", 19},
};

std::optional<ScriptKindInfo> kindNamed(const std::string& word);
std::optional<ScriptKindInfo> kindOfFile(const std::string& path);

}  // namespace script_tool
