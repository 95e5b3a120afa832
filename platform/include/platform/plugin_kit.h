#pragma once
// Pieces every plug-in's plugin.cpp uses: entry points for the slots a plug-in leaves empty, and
// the one check of render's arguments. See plugins/README.md for the layout they belong to.
#include <cstdint>

#include "visual_plugin.h"

namespace kit {

// Entry points that do nothing and answer `Result` (1 unless a plug-in's text says otherwise).
template <int32_t Result = 1>
int32_t nothingToSetUp() {
  return Result;
}
template <int32_t Result = 1>
int32_t noSettings(const char* /*file*/) {
  return Result;
}
template <int32_t Result = 1>
int32_t ignoreClick(int32_t /*x*/, int32_t /*y*/, int32_t /*buttons*/) {
  return Result;
}
template <int32_t Result = 1>
int32_t ignoreHostQuery(HostQuery* /*query*/) {
  return Result;
}

// What the contract promises render: both pointers set, 0 <= width <= pitch, height >= 0. The
// engine always keeps that promise (with at least 1 x 1); a plug-in draws nothing and returns 0
// when a host does not. An empty picture (width or height 0) passes: the plug-in writes nothing
// and must not divide by the size.
inline bool renderArgumentsValid(const uint32_t* pixels, int32_t width, int32_t height,
                                 int32_t pitch, const FrameData* data) {
  return pixels != nullptr && data != nullptr && width >= 0 && height >= 0 && pitch >= width;
}

}  // namespace kit
