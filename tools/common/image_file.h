#pragma once
// Pictures of 0x00RRGGBB words written as PNG files. The file appears under its name only when
// it is complete (written to a temporary name, then renamed).
#include <cstdint>
#include <string>

namespace tools {

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int pitch,
              std::string& error);

}  // namespace tools
