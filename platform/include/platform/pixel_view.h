#pragma once
// The host's picture as a plug-in's stages draw into it: width x height pixels of 0x00RRGGBB
// words (the top byte is the plug-in's to use), rows `pitch` words apart (pitch >= width).
#include <cstdint>

namespace platform {

struct PixelView {
  uint32_t* pixels;
  int32_t width, height, pitch;
};

}  // namespace platform
