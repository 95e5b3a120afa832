#pragma once
// The steps of BASS_SFX_PluginRender one by one (it is these three in a row), for a host that
// runs the plug-in in another process: the audio side (prepareFrame) and the screen side
// (showPicture) stay with the host, the plug-in's render (renderPlugin) runs where the plug-in
// was loaded.
#include <cstdint>

#include "engine/bass_sfx.h"
#include "engine/frame_analyzer.h"

namespace engine {

// The descriptor's requiredData of a loaded plug-in; 0 for an unknown handle.
uint32_t pluginRequiredData(HSFX handle);

// Fills `frame` as a render does: the running milliseconds of the engine's clock and, as
// requiredData asks, waveform and spectrum of the channel's newest audio.
void prepareFrame(FrameAnalyzer& analyzer, uint32_t channel, uint32_t requiredData,
                  FrameData& frame);

// Calls the plug-in's render with caller-owned pixels (width x height, pitch in words), which
// the caller keeps between frames. Starts the plug-in first if that has not happened. Returns
// render's result, or 0 for an unknown handle.
int32_t renderPlugin(HSFX handle, uint32_t* pixels, int width, int height, int pitch,
                     FrameData& frame);

// Copies a rendered picture to `sink` (the after-effect fades `pixels` in place when `fade` is
// set, also without a sink).
void showPicture(uint32_t* pixels, int pitch, int width, int height, bool fade, PixelSink* sink);

// The player object given by setHostQuery, or null.
HostQuery* hostQuery();

}  // namespace engine
